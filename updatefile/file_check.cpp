/*
 * Checks an update file against a monitor in two stages that CheckUpdateFile chains: loading plus
 * the package rules, then the model, target version and kind of the loaded file. Every item is
 * read from the store through the loaded handle, and the output handle is written only on success.
 */
#include "updatefile/file_check.h"

#include <array>

#include "base/byte_order.h"
#include "updatefile/text_field.h"
#include "updatefile/update_file_store.h"

namespace lf {

namespace {

constexpr std::size_t kGroupLength = 5;
constexpr std::string_view kOpenGroup = "00000";

// True when the target version changes nothing the monitor does not already have.
bool AlreadyApplied(std::string_view target, std::string_view version) {
  bool anyGroup = false;
  // Compares three five-character groups at offsets 0, 5 and 10. For example, target "00000"
  // "01020" "00000" against a version whose middle group is "01020" compares only that group, so
  // it counts as applied.
  for (std::size_t at = 0; at < 3 * kGroupLength; at += kGroupLength) {
    const std::string_view group = target.substr(at, kGroupLength);
    if (group == kOpenGroup) {
      continue;
    }
    if (group != version.substr(at, kGroupLength)) {
      return false;
    }
    anyGroup = true;
  }
  // A target made only of "00000" groups compares nothing and is never reported as applied.
  return anyGroup;
}

}  // namespace

ResultCode LoadUpdateFileForCheck(CUpdateFileStore& store, const std::filesystem::path& path,
                                  FileHandle* loaded, std::string* broken) {
  ResultCode code = store.LoadUpdateFile(path, loaded);
  if (Succeeded(code)) {
    // The package rules run only on a file that loaded.
    code = store.CheckPackageRules(*loaded, broken);
  }
  return code;
}

ResultCode CheckUpdateFile(CUpdateFileStore& store, const std::filesystem::path& path,
                           std::string_view monitorModel, std::string_view monitorVersion,
                           FileHandle* package, std::string* broken) {
  FileHandle loaded{};
  const ResultCode code = LoadUpdateFileForCheck(store, path, &loaded, broken);
  return Failed(code) ? code
                      : CheckLoadedUpdateFile(store, loaded, monitorModel, monitorVersion, package);
}

ResultCode CheckLoadedUpdateFile(CUpdateFileStore& store, FileHandle loaded,
                                 std::string_view monitorModel, std::string_view monitorVersion,
                                 FileHandle* package) {
  std::array<char, 17> model{};
  ResultCode code = store.GetFileItem(kItemModel, model.data(), model.size(), loaded);
  if (Failed(code)) {
    return code;
  }
  // CutAtNul stops at the first NUL, so a model filling all 17 bytes is compared whole.
  if (CutAtNul(std::string_view(model.data(), model.size())) != monitorModel) {
    return kErrModelMismatch;
  }
  std::array<std::uint8_t, 2> kind{};
  code = store.GetFileItem(kItemKind, kind.data(), kind.size(), loaded);
  if (Failed(code)) {
    return code;
  }
  std::array<char, 16> target{};
  code = store.GetFileItem(kItemTargetVersion, target.data(), target.size(), loaded);
  if (Failed(code)) {
    return code;
  }
  // Keeps the substr calls in AlreadyApplied inside the version text, where a shorter one would
  // throw or compare partial groups; a model mismatch is reported first.
  if (monitorVersion.size() < 3 * kGroupLength) {
    return kErrFailed;
  }
  // Comes before the kind switch, so even a file that is not a package can get this code.
  if (AlreadyApplied(std::string_view(target.data(), target.size()), monitorVersion)) {
    return kErrAlreadyApplied;
  }
  // The kind is two bytes, read as little-endian.
  switch (LoadLe16(kind.data())) {
    case kKindSingleBlockPackage:
      if (!store.PackageFitsMonitor(monitorVersion, loaded)) {
        return kErrNoFittingBlock;
      }
      *package = loaded;
      return kResultOk;
    case kKindMultiBlockPackage:
      // The store writes `package` itself here, with the block that fits the version.
      return store.ExtractPackageBlock(monitorVersion, loaded, package);
    default:
      return kErrNotFound;
  }
}

}  // namespace lf
