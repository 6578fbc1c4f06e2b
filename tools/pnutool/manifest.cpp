/*
 * Turns a JSON manifest into an update object. ReadManifest reads the file with a 1024 * 1024 byte
 * limit, parses it without throwing, and hands the root to a ManifestReader bound to the
 * manifest's folder. The reader builds a package when the root has "blocks" and a single-image
 * file when it has "sub_image", descending through Package, Block, SubImage and Payload, with
 * every field read by Text or Number. Each refusal goes through Fail, which stores one message in
 * error_ and returns its code. Callers stop at the first failed step and pass the code upward, and
 * error_ is handed back to the caller of ReadManifest.
 */
#include "tools/pnutool/manifest.h"

#include <nlohmann/json.hpp>

#include "updatefile/container.h"
#include "updatefile/layout_parts.h"
#include "updatefile/layouts.h"
#include "updatefile/supported_models.h"
#include "updatefile/whole_file.h"

namespace lf::pnutool {

namespace {

using Json = nlohmann::json;

// Reads one manifest; the first problem found stops it and is kept in `error`.
class ManifestReader {
 public:
  // Every payload name is resolved against folder_ and must stay under it.
  explicit ManifestReader(std::filesystem::path folder) : folder_(std::move(folder)) {}

  ResultCode Read(const Json& root, UpdateObject* object);
  const std::string& error() const { return error_; }

 private:
  // Each call overwrites the previous message, so only the last one stored reaches the caller.
  ResultCode Fail(ResultCode code, const std::string& what) {
    error_ = what;
    return code;
  }
  ResultCode Text(const Json& object, const char* name, std::size_t maxLength, std::string* out);
  ResultCode Number(const Json& object, const char* name, std::uint64_t min, std::uint64_t max,
                    std::uint64_t* out);
  ResultCode Payload(const Json& object, PayloadBytes* out);
  ResultCode SubImage(const Json& object, CSubImage* image);
  ResultCode Block(const Json& object, std::string* key, CFirmwareBlock* block);
  ResultCode Package(const Json& root, CUpdatePackage* package);
  ResultCode ImageFile(const Json& root, CImageFile* file);

  std::filesystem::path folder_;
  std::string error_;
};

// A missing value, a non-string and a text longer than maxLength bytes all give the same message.
// On failure *out is left as it was.
ResultCode ManifestReader::Text(const Json& object, const char* name, std::size_t maxLength,
                                std::string* out) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_string() || it->get<std::string>().size() > maxLength) {
    return Fail(kErrInvalid, std::string("\"") + name + "\" must be a text of at most " +
                                 std::to_string(maxLength) + " characters");
  }
  *out = it->get<std::string>();
  return kResultOk;
}

// Accepts a JSON unsigned integer, or a text of "0x" followed by 1 to 16 hex digits, e.g. "0xFFF"
// gives 4095. The 16-digit cap keeps stoull within 64 bits. Negative or fractional numbers,
// decimal texts and a bare "0x" are refused. The range min..max is inclusive.
ResultCode ManifestReader::Number(const Json& object, const char* name, std::uint64_t min,
                                  std::uint64_t max, std::uint64_t* out) {
  const auto it = object.find(name);
  bool ok = false;
  if (it != object.end() && it->is_number_unsigned()) {
    *out = it->get<std::uint64_t>();
    ok = true;
  } else if (it != object.end() && it->is_string()) {
    const std::string text = it->get<std::string>();
    std::size_t used = 0;
    if (text.size() > 2 && text.size() <= 18 && text.starts_with("0x") &&
        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
      *out = std::stoull(text.substr(2), &used, 16);
      ok = true;
    }
  }
  // A number that was read but lies outside the range is already stored in *out, even though the
  // call fails.
  if (!ok || *out < min || *out > max) {
    return Fail(kErrInvalid, std::string("\"") + name + "\" must be a number from " +
                                 std::to_string(min) + " to " + std::to_string(max));
  }
  return kResultOk;
}

ResultCode ManifestReader::Payload(const Json& object, PayloadBytes* out) {
  std::string name;
  if (Failed(Text(object, "payload", 4096, &name))) {
    return kErrInvalid;
  }
  // The manifest may come from elsewhere: it must not pull in files outside its folder.
  const std::filesystem::path relative(name);
  std::error_code ec;
  // Both paths go through weakly_canonical, which removes . and .. and resolves the part that
  // exists. The payload is accepted only when every component of the resolved folder begins the
  // resolved payload path. For example, "../x.bin" resolves beside the folder, its path diverges
  // before the folder's last component, and it is refused.
  const std::filesystem::path base = std::filesystem::weakly_canonical(folder_, ec);
  const std::filesystem::path full = std::filesystem::weakly_canonical(folder_ / relative, ec);
  const auto [baseEnd, fullAt] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
  if (name.empty() || relative.is_absolute() || ec || baseEnd != base.end()) {
    return Fail(kErrInvalid, "payload \"" + name + "\" is not inside the manifest's folder");
  }
  std::vector<std::uint8_t> bytes;
  // After a failed read, the size is looked up only to tell an oversized regular file apart from
  // every other failure, which all share kErrCannotOpen.
  if (Failed(ReadWholeFile(full, kMaxContainerFileSize, &bytes))) {
    const std::uintmax_t size = std::filesystem::file_size(full, ec);
    if (!ec && std::filesystem::is_regular_file(full, ec) && size > kMaxContainerFileSize) {
      return Fail(kErrInvalid, "payload \"" + name + "\" has " + std::to_string(size) +
                                   " bytes, more than an update file may hold (" +
                                   std::to_string(kMaxContainerFileSize) + ")");
    }
    return Fail(kErrCannotOpen, "payload \"" + name + "\" cannot be read (missing, not a " +
                                    "regular file, or not readable)");
  }
  // A file that was read successfully but holds no bytes is still refused.
  if (bytes.empty()) {
    return Fail(kErrInvalid, "payload \"" + name + "\" is empty");
  }
  *out = CopyPayload(bytes);
  return kResultOk;
}

// The id is limited to 1..3, duration to 16 bits, and start and end to 32 bits, so the narrowing
// casts below keep every value. The payload is read last, after all four numbers passed.
ResultCode ManifestReader::SubImage(const Json& object, CSubImage* image) {
  std::uint64_t id = 0;
  std::uint64_t duration = 0;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  if (!object.is_object()) {
    return Fail(kErrInvalid, "a sub-image must be an object");
  }
  // All four numbers are read before any code is checked. When several are wrong, the kept message
  // names the last of them, e.g. "end" rather than "id".
  for (ResultCode code :
       {Number(object, "id", 1, 3, &id), Number(object, "duration", 0, 0xFFFF, &duration),
        Number(object, "start", 0, 0xFFFFFFFF, &start),
        Number(object, "end", 0, 0xFFFFFFFF, &end)}) {
    if (Failed(code)) {
      return code;
    }
  }
  image->id = static_cast<std::uint16_t>(id);
  image->duration = static_cast<std::uint16_t>(duration);
  image->start = static_cast<std::uint32_t>(start);
  image->end = static_cast<std::uint32_t>(end);
  return Payload(object, &image->payload);
}

// *key is filled for the caller before the sub-images are read, and the block's own key gets the
// same text.
ResultCode ManifestReader::Block(const Json& object, std::string* key, CFirmwareBlock* block) {
  if (!object.is_object()) {
    return Fail(kErrInvalid, "a block must be an object");
  }
  if (Failed(Text(object, "key", kKeyFieldWidth, key))) {
    return kErrInvalid;
  }
  block->key = *key;
  const auto images = object.find("sub_images");
  // Between 1 and 3 entries are allowed. With ids limited to 1..3 and repeats refused below, a
  // block holds at most one image per id.
  if (images == object.end() || !images->is_array() || images->empty() || images->size() > 3) {
    return Fail(kErrInvalid, "block \"" + *key + "\" needs 1 to 3 \"sub_images\"");
  }
  for (const Json& entry : *images) {
    CSubImage image;
    if (ResultCode code = SubImage(entry, &image); Failed(code)) {
      return code;
    }
    if (!block->images.emplace(image.id, image).second) {
      return Fail(kErrInvalid,
                  "block \"" + *key + "\" repeats sub-image id " + std::to_string(image.id));
    }
  }
  return kResultOk;
}

// Read calls this only when the root has "blocks", which the const operator[] below relies on.
// Model support and PackageIsValid are checked only after every block has been read, so a block
// error is reported first.
ResultCode ManifestReader::Package(const Json& root, CUpdatePackage* package) {
  if (Failed(Text(root, "model", kModelFieldWidth, &package->model)) ||
      Failed(Text(root, "target_version", kVersionFieldWidth, &package->targetVersion))) {
    return kErrInvalid;
  }
  const Json& blocks = root["blocks"];
  if (!blocks.is_array() || blocks.size() > kMaxPackageBlocks) {
    return Fail(kErrInvalid, "\"blocks\" must be a list of at most 73 blocks");
  }
  for (const Json& entry : blocks) {
    std::string key;
    CFirmwareBlock block;
    if (ResultCode code = Block(entry, &key, &block); Failed(code)) {
      return code;
    }
    // A repeated key is refused even when its second block was itself valid.
    if (!package->blocks.emplace(key, std::move(block)).second) {
      return Fail(kErrInvalid, "block key \"" + key + "\" appears twice");
    }
  }
  if (!IsSupportedModel(package->model)) {
    return Fail(kErrInvalid, "the model \"" + package->model + "\" is not supported");
  }
  // Any rejection by PackageIsValid is reported with the target-version message.
  if (!PackageIsValid(*package)) {
    return Fail(kErrInvalid,
                "\"target_version\" must be 15 decimal digits (three groups of "
                "five), not \"" +
                    package->targetVersion + "\"");
  }
  return kResultOk;
}

// Read comes here only when the root has "sub_image" and no "blocks", so that member exists.
// SubImage refuses a value that is not an object.
ResultCode ManifestReader::ImageFile(const Json& root, CImageFile* file) {
  if (Failed(Text(root, "model", kModelFieldWidth, &file->model)) ||
      Failed(Text(root, "text", kImageTextWidth, &file->text))) {
    return kErrInvalid;
  }
  if (!IsSupportedModel(file->model)) {
    return Fail(kErrInvalid, "the model is not supported");
  }
  return SubImage(root["sub_image"], &file->image);
}

ResultCode ManifestReader::Read(const Json& root, UpdateObject* object) {
  // The two contains results compare equal when both keys or neither key is present, so exactly
  // one of them must be given.
  if (!root.is_object() || root.contains("blocks") == root.contains("sub_image")) {
    return Fail(kErrInvalid, "the manifest needs either \"blocks\" or \"sub_image\"");
  }
  // *object receives the partly filled package or file even when reading failed, so callers must
  // go by the returned code.
  if (root.contains("blocks")) {
    CUpdatePackage package;
    const ResultCode code = Package(root, &package);
    *object = std::move(package);
    return code;
  }
  CImageFile file;
  const ResultCode code = ImageFile(root, &file);
  *object = std::move(file);
  return code;
}

}  // namespace

ResultCode ReadManifest(const std::filesystem::path& manifest, UpdateObject* object,
                        std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (Failed(ReadWholeFile(manifest, 1024 * 1024, &bytes))) {
    *error = "the manifest cannot be read";
    return kErrCannotOpen;
  }
  // With exceptions off, invalid JSON yields a discarded value instead of throwing.
  const Json root = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (root.is_discarded()) {
    *error = "the manifest is not valid JSON";
    return kErrInvalid;
  }
  // A manifest named without a folder, e.g. "m.json", resolves its payloads against the current
  // directory.
  ManifestReader reader(manifest.parent_path().empty() ? "." : manifest.parent_path());
  const ResultCode code = reader.Read(root, object);
  *error = reader.error();
  return code;
}

}  // namespace lf::pnutool
