/*
 * Gathers the details of a refusal for its message, filling at most one field of FileFindings
 * chosen by the result code. Codes not listed give empty findings; items are read again from the
 * store through the loaded handle.
 */
#include "updatefile/file_findings.h"

#include <array>
#include <utility>

#include "updatefile/container.h"
#include "updatefile/text_field.h"
#include "updatefile/update_file_store.h"

namespace lf {

namespace {

// Reads a fixed-size text item, cut at the first NUL; an empty string when the store cannot give
// it.
template <std::size_t kSize>
std::string TextItem(CUpdateFileStore& store, int item, FileHandle handle) {
  std::array<char, kSize> text{};
  if (Failed(store.GetFileItem(item, text.data(), text.size(), handle))) {
    return {};
  }
  return std::string(CutAtNul(std::string_view(text.data(), text.size())));
}

}  // namespace

FileFindings FindWhyRefused(CUpdateFileStore& store, ResultCode code,
                            const std::filesystem::path& path, FileHandle loaded,
                            std::string broken) {
  FileFindings findings;
  if (code == kErrCannotOpen) {
    // Looks at the path again, with the container's size limit as the largest size a reader takes.
    findings.open = DiagnoseOpenFailure(path, kMaxContainerFileSize);
  } else if (code == kErrChecksum) {
    findings.brokenRule = std::move(broken);
  } else if (code == kErrModelMismatch) {
    findings.fileModel = TextItem<17>(store, kItemModel, loaded);
  } else if (code == kErrNoFittingBlock) {
    findings.blockKeys = store.PackageBlockKeys(loaded);
  } else if (code == kErrAlreadyApplied) {
    findings.targetVersion = TextItem<16>(store, kItemTargetVersion, loaded);
  }
  return findings;
}

}  // namespace lf
