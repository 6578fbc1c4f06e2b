#include "platform/data_folder.h"

#include <array>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/executable_path.h"

namespace lf {

namespace {

// Both relative to the program's folder; the build system sets them from its install
// layout (bin -> share/lumaflash) and its own tree (tools, app -> samples).
constexpr std::array<std::string_view, 2> kCandidates = {LF_INSTALLED_DATA_FOLDER,
                                                         LF_BUILD_TREE_DATA_FOLDER};

}  // namespace

std::string DataFolderFor(std::string_view executablePath) {
  const std::filesystem::path programFolder = std::filesystem::path(executablePath).parent_path();
  if (programFolder.empty()) {
    return {};
  }
  for (const std::string_view candidate : kCandidates) {
    const std::filesystem::path folder = (programFolder / candidate).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_regular_file(folder / kSampleFileName, error)) {
      return folder.string();
    }
  }
  return {};
}

std::string DataFolder() {
  const std::optional<std::string> program = ExecutablePath();
  return program ? DataFolderFor(*program) : std::string();
}

std::string SampleUpdateFilePath() {
  const std::string folder = DataFolder();
  return folder.empty() ? folder : (std::filesystem::path(folder) / kSampleFileName).string();
}

}  // namespace lf
