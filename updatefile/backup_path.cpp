/*
 * Forms the backup file's path and its folders. BackupPath takes a process-wide override folder
 * first; else the folder beside the executable when that is not a system folder and only this user
 * may write it; else the state folder from XDG_STATE_HOME or the home folder. The override is read
 * and set under one mutex. CreateBackupFolder then makes the missing folders of whichever path was
 * chosen.
 */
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

}  // namespace

std::string UserHomeFolder() {
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home)) {
    return home;
  }
  passwd entry{};
  passwd* found = nullptr;
  // 16384 bytes holds the account entry's strings; a lookup that fails, even for a buffer that is
  // too small, leaves the home folder unknown.
  std::vector<char> buffer(16384);
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && IsAbsolute(found->pw_dir)) {
    return found->pw_dir;
  }
  return {};
}

std::string UserStateFolder() {
  const std::string home = UserHomeFolder();
  return BackupStateFolder(std::getenv("XDG_STATE_HOME"), home.empty() ? nullptr : home.c_str());
}

bool FolderOthersMayWrite(const std::string& folder) {
  struct stat info {};
  // An empty folder means the current one. A folder that cannot be examined is answered as open to
  // others, the cautious answer.
  if (::stat(folder.empty() ? "." : folder.c_str(), &info) != 0) {
    return true;
  }
  if ((info.st_mode & S_IWOTH) != 0) {
    return true;
  }
  // Group write counts only for a group other than this process's effective one, so mode 0775 with
  // the user's own group gives false.
  return (info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getegid();
}

namespace {

std::string FolderOf(std::string_view backupPath) {
  // backupPath ends in kBackupName, so cutting that many characters leaves the folder with its
  // trailing slash, or nothing when the executable path had no slash.
  std::string folder(backupPath.substr(0, backupPath.size() - kBackupName.size()));
  return folder.empty() ? std::string(".") : folder;
}

// Beside the program only when this user may write there and nobody else may: a record
// in a folder others write could be planted or swapped.
bool FolderIsWritable(std::string_view backupPath) {
  const std::string folder = FolderOf(backupPath);
  return ::access(folder.c_str(), W_OK | X_OK) == 0 && !FolderOthersMayWrite(folder);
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
  // Either separator cuts the path; with neither, the result is the bare name, a relative path in
  // the current folder.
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
  const std::string state = UserStateFolder();
  return state.empty() ? std::string() : (std::filesystem::path(state) / kBackupName).string();
}

bool CreateBackupFolder(const std::string& backupPath, std::string* reason) {
  const std::filesystem::path folder = std::filesystem::path(backupPath).parent_path();
  std::vector<std::filesystem::path> missing;
  // Walks up from the backup's folder, collecting each level that is missing, until one exists or
  // the root is reached.
  for (std::filesystem::path at = folder; !at.empty() && at != at.root_path();
       at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) {
      break;
    }
    missing.push_back(at);
  }
  // Levels are made outermost first, since mkdir needs the parent to exist; EEXIST is accepted
  // when another process made the same level meanwhile.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
      *reason =
          "creating the folder " + it->string() + ": " + std::generic_category().message(errno);
      return false;
    }
  }
  // Earlier versions made the state folder 0755; it holds only what is this user's.
  struct stat info {};
  // Only the exact state folder, and only when this user owns it, is tightened; a folder beside
  // the program or an override keeps its mode.
  if (folder == std::filesystem::path(UserStateFolder()) && ::stat(folder.c_str(), &info) == 0 &&
      info.st_uid == ::geteuid() && (info.st_mode & 077) != 0) {
    ::chmod(folder.c_str(), 0700);
  }
  return true;
}

}  // namespace lf
