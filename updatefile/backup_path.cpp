#include "updatefile/backup_path.h"

namespace lf {

std::string BackupPathFor(std::string_view executablePath) {
  const std::size_t cut = executablePath.find_last_of("/\\");
  const std::string_view folder =
      cut == std::string_view::npos ? std::string_view() : executablePath.substr(0, cut + 1);
  return std::string(folder) + ".backup";
}

std::string BackupPath(const ExecutablePathSource& executablePath) {
  const std::optional<std::string> path = executablePath ? executablePath() : std::nullopt;
  return path ? BackupPathFor(*path) : std::string();
}

}  // namespace lf
