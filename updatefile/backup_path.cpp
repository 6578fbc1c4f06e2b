#include "updatefile/backup_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace lf {

namespace {

constexpr std::string_view kBackupName = ".backup";
constexpr std::string_view kStateSubfolder = "lumaflash";

std::mutex& OverrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& OverrideFolder() {
  static std::string folder;
  return folder;
}

bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// HOME, or the home folder of the account when HOME is not set; empty when neither is known.
std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) {
    return home;
  }
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

bool FolderIsWritable(std::string_view backupPath) {
  std::string folder(backupPath.substr(0, backupPath.size() - kBackupName.size()));
  if (folder.empty()) {
    folder = ".";
  }
  return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool IsInstalledProgramPath(std::string_view executablePath) {
  constexpr std::string_view kSystemFolders[] = {"/usr/", "/bin/", "/sbin/"};
  for (const std::string_view folder : kSystemFolders) {
    if (executablePath.starts_with(folder)) {
      return true;
    }
  }
  return false;
}

void SetBackupFolderOverride(std::string folder) {
  const std::lock_guard lock(OverrideMutex());
  OverrideFolder() = std::move(folder);
}

std::string BackupPathFor(std::string_view executablePath) {
  const std::size_t cut = executablePath.find_last_of("/\\");
  const std::string_view folder =
      cut == std::string_view::npos ? std::string_view() : executablePath.substr(0, cut + 1);
  return std::string(folder) + std::string(kBackupName);
}

std::string BackupStateFolder(const char* xdgStateHome, const char* home) {
  std::filesystem::path folder;
  if (IsAbsolute(xdgStateHome)) {
    folder = xdgStateHome;
  } else if (IsAbsolute(home)) {
    folder = std::filesystem::path(home) / ".local" / "state";
  } else {
    return {};
  }
  return (folder / kStateSubfolder).string();
}

std::string BackupPath(const ExecutablePathSource& executablePath) {
  {
    const std::lock_guard lock(OverrideMutex());
    if (!OverrideFolder().empty()) {
      return (std::filesystem::path(OverrideFolder()) / kBackupName).string();
    }
  }
  const std::optional<std::string> path = executablePath ? executablePath() : std::nullopt;
  if (!path) {
    return {};
  }
  std::string beside = BackupPathFor(*path);
  if (!IsInstalledProgramPath(*path) && FolderIsWritable(beside)) {
    return beside;
  }
  const std::string home = HomeFolder();
  const std::string state =
      BackupStateFolder(std::getenv("XDG_STATE_HOME"), home.empty() ? nullptr : home.c_str());
  return state.empty() ? std::string() : (std::filesystem::path(state) / kBackupName).string();
}

bool CreateBackupFolder(const std::string& backupPath, std::string* reason) {
  const std::filesystem::path folder = std::filesystem::path(backupPath).parent_path();
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty() && at != at.root_path();
       at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      break;
    }
    missing.push_back(at);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      *reason =
          "creating the folder " + it->string() + ": " + std::generic_category().message(errno);
      return false;
    }
  }
  return true;
}

}  // namespace lf
