// Small objects and byte-level helpers shared by the update-file suites.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "updatefile/layout_parts.h"
#include "updatefile/update_object.h"
#include "updatefile/update_objects.h"

namespace lf::testing {

// Gives deterministic test bytes in which byte i is seed + 7·i, wrapped to 8 bits; for example,
// seed 2 gives 2, 9, 16, 23 and so on.
inline std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  }
  return bytes;
}

// Derives every field from the id so that sub-images differ: id 3 with 340 bytes gets duration 30,
// start 0x3000 and end 0x3000 + 339, where end is the address of the last byte.
inline CSubImage MakeSubImage(std::uint16_t id, std::size_t payloadSize) {
  CSubImage image;
  image.id = id;
  image.duration = static_cast<std::uint16_t>(10 * id);
  image.start = 0x1000u * id;
  image.end = 0x1000u * id + static_cast<std::uint32_t>(payloadSize) - 1;
  image.payload = CopyPayload(Bytes(payloadSize, static_cast<std::uint8_t>(id)));
  return image;
}

// A 16-character text: `text` padded with NULs.
inline std::string Field16(const std::string& text) {
  // Longer texts are cut to 16 characters, and shorter ones are padded.
  std::string field = text;
  field.resize(16, '\0');
  return field;
}

// Each id becomes a sub-image of 40 + 100·id bytes, so ids 1, 2 and 3 carry 140, 240 and 340
// bytes.
inline CFirmwareBlock MakeBlock(const std::string& key, std::vector<std::uint16_t> ids) {
  CFirmwareBlock block;
  block.key = Field16(key);
  for (std::uint16_t id : ids) {
    block.images.emplace(id, MakeSubImage(id, 40u + 100u * id));
  }
  return block;
}

// Every block holds sub-images 1, 2 and 3 and is keyed by its padded key; an empty key list gives
// a package with no blocks.
inline CUpdatePackage MakePackage(const std::vector<std::string>& keys,
                                  const std::string& model = "KT301A") {
  CUpdatePackage package;
  package.model = Field16(model);
  package.targetVersion = Field16("000010000200003");
  for (const std::string& key : keys) {
    package.blocks.emplace(Field16(key), MakeBlock(key, {1, 2, 3}));
  }
  return package;
}

// These are the field values the store tests read back or vary one at a time.
inline CMonitorStateRecord MakeRecord(const std::string& model = "KT301A") {
  CMonitorStateRecord record;
  record.monitorKind = 0;
  record.model = model;
  record.serial = "SN123456";
  record.stage = 100;
  record.previousVersion = "000010000100001";
  record.settingB8 = 1;
  record.setting22 = 0x1234;
  return record;
}

// A folder of its own under the system's temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder();
  // Copying is deleted, so only one object ever removes the folder.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();
  // Only joins the name to the folder's path; nothing is created on disk.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An unopenable file yields an empty vector.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// Serialises the object and writes it as an update file; returns the file's path.
std::filesystem::path SaveObject(const TempFolder& folder, const std::string& name,
                                 const UpdateObject& object);
// Truncates any earlier contents of the file before writing.
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace lf::testing
