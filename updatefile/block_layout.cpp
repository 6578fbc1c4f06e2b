/*
 * Reads and writes a firmware block: a header with a kind tag, a key text field, an image count
 * and a table of up to three 10-byte entries (id, offset, size), followed by the sub-images, whose
 * offsets count from the end of the header. FirmwareBlockPieces checks a block and emits it as a
 * header piece followed by each image's header and payload, which SerialiseFirmwareBlock joins
 * into one buffer.
 */
#include <limits>

#include "base/byte_order.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/text_field.h"

namespace lf {

namespace {

constexpr std::size_t kKindAt = 0x00;
constexpr std::size_t kKeyAt = 0x02;
constexpr std::size_t kCountAt = 0x33;
constexpr std::size_t kTableAt = 0x35;
constexpr std::size_t kEntrySize = 10;
constexpr std::size_t kMaxImages = 3;

}  // namespace

// Summed in 64 bits so that large sub-images cannot wrap; FirmwareBlockPieces refuses totals that
// do not fit in 32 bits before casting offsets and sizes.
std::uint64_t BlockLayoutSize(const CFirmwareBlock& block) {
  std::uint64_t size = kBlockHeaderSize;
  for (const auto& [id, image] : block.images) {
    size += SubImageLayoutSize(image);
  }
  return size;
}

ResultCode ParseFirmwareBlock(std::span<const std::uint8_t> bytes, CFirmwareBlock* block) {
  if (bytes.size() < kBlockHeaderSize || LoadLe16(bytes.data() + kKindAt) != kBlockKind) {
    return kErrInvalid;
  }
  const std::uint16_t count = LoadLe16(bytes.data() + kCountAt);
  if (count > kMaxImages) {
    return kErrInvalid;  // three distinct ids at most
  }
  // Filled apart and moved into `block` only on success, so a failed parse leaves the caller's
  // block unchanged.
  CFirmwareBlock parsed;
  parsed.key = ReadTextField(bytes.data() + kKeyAt, kKeyFieldWidth);
  const std::span<const std::uint8_t> data = bytes.subspan(kBlockHeaderSize);
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* entry = bytes.data() + kTableAt + kEntrySize * j;
    const std::uint16_t id = LoadLe16(entry);
    const std::uint32_t offset = LoadLe32(entry + 2);
    const std::uint32_t size = LoadLe32(entry + 6);
    // Offsets are relative to the data after the header; a repeated id or a range running past the
    // data rejects the whole block.
    if (parsed.images.contains(id) || !RangeFits(offset, size, data.size())) {
      return kErrInvalid;
    }
    CSubImage image;
    if (Failed(ParseSubImage(data.subspan(offset, size), id, &image))) {
      return kErrInvalid;
    }
    parsed.images.emplace(id, std::move(image));
  }
  *block = std::move(parsed);
  return kResultOk;
}

ResultCode FirmwareBlockPieces(const CFirmwareBlock& block, PlainPieces* out) {
  const std::uint64_t total = BlockLayoutSize(block);
  if (block.images.size() > kMaxImages || total > std::numeric_limits<std::uint32_t>::max()) {
    return kErrInvalid;
  }
  for (const auto& [id, image] : block.images) {
    if (id < 1 || id > 3 || image.id != id || image.PayloadSize() == 0) {
      return kErrInvalid;
    }
  }
  PlainPiece header{std::vector<std::uint8_t>(kBlockHeaderSize, 0), nullptr};
  std::uint8_t* h = header.bytes.data();
  StoreLe16(h + kKindAt, kBlockKind);
  WriteTextField(h + kKeyAt, kKeyFieldWidth, block.key);
  StoreLe16(h + kCountAt, static_cast<std::uint16_t>(block.images.size()));
  // The header is reached by this index, not through `h`, because the pushes below may reallocate
  // `out`; `out` is appended to, so the header need not be its first piece.
  const std::size_t headerAt = out->size();
  out->push_back(std::move(header));
  std::uint32_t offset = 0;
  std::size_t j = 0;
  // Images are laid out in ascending id order: with layout sizes 100 and 200, the entries become
  // (1, 0, 100) and (2, 100, 200).
  for (const auto& [id, image] : block.images) {
    std::uint8_t* entry = (*out)[headerAt].bytes.data() + kTableAt + kEntrySize * j++;
    const auto size = static_cast<std::uint32_t>(SubImageLayoutSize(image));
    StoreLe16(entry, id);
    StoreLe32(entry + 2, offset);
    StoreLe32(entry + 6, size);
    PlainPiece imageHeader{std::vector<std::uint8_t>(kSubImageHeaderSize, 0), nullptr};
    WriteSubImageHeader(image, imageHeader.bytes.data());
    out->push_back(std::move(imageHeader));
    out->push_back(PlainPiece{{}, image.payload});
    offset += size;
  }
  return kResultOk;
}

ResultCode SerialiseFirmwareBlock(const CFirmwareBlock& block, std::vector<std::uint8_t>* out) {
  // Cleared first, so `out` stays empty when the block is refused.
  out->clear();
  PlainPieces pieces;
  const ResultCode code = FirmwareBlockPieces(block, &pieces);
  if (Succeeded(code)) {
    JoinPieces(pieces, out);
  }
  return code;
}

}  // namespace lf
