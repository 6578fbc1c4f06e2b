/*
 * Reads and writes the package plaintext: a header of kPackageHeaderSize bytes holding kind,
 * model, target version, block count and a table of kEntrySize-byte entries. Each entry gives a
 * key and an offset and size measured from the end of the header, where the block data begins. The
 * parser checks each entry's range before parsing the block it names, then applies PackageIsValid;
 * the serialiser lays blocks back to back in map order.
 */
#include <limits>

#include "base/byte_order.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/supported_models.h"
#include "updatefile/text_field.h"

namespace lf {

namespace {

constexpr std::size_t kKindAt = 0x000;
constexpr std::size_t kModelAt = 0x002;
constexpr std::size_t kTargetAt = 0x013;
constexpr std::size_t kCountAt = 0x033;
constexpr std::size_t kTableAt = 0x035;
constexpr std::size_t kEntrySize = 27;

}  // namespace

// Shorter than two bytes gives 0.
std::uint16_t PlaintextKind(std::span<const std::uint8_t> plain) {
  return plain.size() < 2 ? std::uint16_t{0} : LoadLe16(plain.data());
}

bool PackageIsValid(const CUpdatePackage& package) {
  const std::uint16_t kind = package.Kind();
  return (kind == kKindSingleBlockPackage || kind == kKindMultiBlockPackage) &&
         IsSupportedModel(package.model) &&
         (package.targetVersion.size() == 15 || package.targetVersion.size() == 16);
}

ResultCode ParsePackage(std::span<const std::uint8_t> plain, CUpdatePackage* package) {
  if (plain.size() < kPackageHeaderSize) {
    return kErrInvalid;
  }
  const std::uint8_t* h = plain.data();
  const std::uint16_t kind = LoadLe16(h + kKindAt);
  const std::uint16_t count = LoadLe16(h + kCountAt);
  // The cap keeps the table inside the header: 73 entries of 27 bytes from 0x35 end at 53 + 1971 =
  // 2024, within 0x800 = 2048, where 74 would end at 2051.
  if ((kind != kKindSingleBlockPackage && kind != kKindMultiBlockPackage) ||
      count > kMaxPackageBlocks) {
    return kErrInvalid;  // the table would run into the block data
  }
  CUpdatePackage parsed;
  parsed.model = ReadTextField(h + kModelAt, kModelFieldWidth);
  parsed.targetVersion = ReadTextField(h + kTargetAt, kVersionFieldWidth);
  const std::span<const std::uint8_t> data = plain.subspan(kPackageHeaderSize);
  // A count of 0 gives a package without blocks, left to PackageIsValid.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = h + kTableAt + kEntrySize * i;
    std::string key = ReadTextField(entry, kKeyFieldWidth);
    const std::uint32_t offset = LoadLe32(entry + 16);
    const std::uint32_t size = LoadLe32(entry + 20);
    // A duplicate key or a range outside the block data refuses the whole package.
    if (parsed.blocks.contains(key) || !RangeFits(offset, size, data.size())) {
      return kErrInvalid;
    }
    CFirmwareBlock block;
    // The block parser sees only its own range.
    if (Failed(ParseFirmwareBlock(data.subspan(offset, size), &block))) {
      return kErrInvalid;
    }
    parsed.blocks.emplace(std::move(key), std::move(block));
  }
  if (!PackageIsValid(parsed)) {
    return kErrInvalid;
  }
  *package = std::move(parsed);
  return kResultOk;
}

ResultCode SerialisePackage(const CUpdatePackage& package, std::vector<std::uint8_t>* out) {
  out->clear();
  if (package.blocks.size() > kMaxPackageBlocks) {
    return kErrInvalid;
  }
  std::vector<std::vector<std::uint8_t>> blocks;
  std::uint64_t total = kPackageHeaderSize;
  for (const auto& [key, block] : package.blocks) {
    std::vector<std::uint8_t> bytes;
    if (Failed(SerialiseFirmwareBlock(block, &bytes))) {
      return kErrInvalid;
    }
    total += bytes.size();
    blocks.push_back(std::move(bytes));
  }
  // Offsets and sizes are stored in 32 bits, so the whole layout must fit in them.
  if (total > std::numeric_limits<std::uint32_t>::max()) {
    return kErrInvalid;
  }
  // The header starts as zeros, so the unused table entries stay zero.
  out->assign(static_cast<std::size_t>(total), 0);
  std::uint8_t* h = out->data();
  StoreLe16(h + kKindAt, package.Kind());
  WriteTextField(h + kModelAt, kModelFieldWidth, package.model);
  WriteTextField(h + kTargetAt, kVersionFieldWidth, package.targetVersion);
  StoreLe16(h + kCountAt, static_cast<std::uint16_t>(package.blocks.size()));
  // Map iteration here follows the same order as the first loop, so blocks[i] belongs to this key;
  // offsets count from the end of the header.
  std::uint32_t offset = 0;
  std::size_t i = 0;
  for (const auto& [key, block] : package.blocks) {
    const std::vector<std::uint8_t>& bytes = blocks[i];
    std::uint8_t* entry = h + kTableAt + kEntrySize * i;
    WriteTextField(entry, kKeyFieldWidth, key);
    StoreLe32(entry + 16, offset);
    StoreLe32(entry + 20, static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), h + kPackageHeaderSize + offset);
    offset += static_cast<std::uint32_t>(bytes.size());
    ++i;
  }
  return kResultOk;
}

}  // namespace lf
