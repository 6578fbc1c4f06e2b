/*
 * Creates, saves, vets, loads and reads the backup record that lets an interrupted update resume.
 * Creation asks the store for a state record at stage 100 and marks it in use. Every save encodes
 * the record, runs an optional hook, makes the folders and replaces the file atomically, and it
 * records the path and reason of a failed write for LastBackupWriteFailure. Loading vets the file
 * at BackupPath, reads its items and rejects an inconsistent stage.
 */
#include "updatefile/backup_record.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <span>
#include <system_error>
#include <vector>

#include "base/byte_order.h"
#include "updatefile/atomic_file.h"
#include "updatefile/container.h"
#include "updatefile/file_calls.h"
#include "updatefile/layouts.h"
#include "updatefile/text_field.h"
#include "updatefile/update_file_store.h"

namespace lf {

namespace {

template <std::size_t N>
ResultCode ReadText(CUpdateFileStore& store, FileHandle record, int item, std::string* text) {
  // N is the item's width in bytes; the zeroed buffer yields a string of at most N characters.
  std::array<char, N> buffer{};
  const ResultCode code = store.GetFileItem(item, buffer.data(), buffer.size(), record);
  if (Succeeded(code)) {
    *text = std::string(CutAtNul(std::string_view(buffer.data(), buffer.size())));
  }
  return code;
}

// Numbers are read into a zeroed field of `size` bytes (4, or 2 for setting 22).
template <typename T>
ResultCode ReadNumber(CUpdateFileStore& store, FileHandle record, int item, T* value,
                      std::size_t size = 4) {
  // The buffer is always four zeroed bytes read little-endian, so a 2-byte item fills only the low
  // half: bytes 34 12 give 0x1234.
  std::array<std::uint8_t, 4> buffer{};
  const ResultCode code = store.GetFileItem(item, buffer.data(), size, record);
  if (Succeeded(code)) {
    *value = static_cast<T>(LoadLe32(buffer.data()));
  }
  return code;
}

// Items are read in a fixed order. The first failure stops the rest and leaves the later fields of
// b unchanged.
ResultCode ReadItems(CUpdateFileStore& store, BackupRecord* b) {
  const FileHandle r = b->record;
  ResultCode code = ReadText<17>(store, r, kItemModel, &b->model);
  if (Succeeded(code))
    code = ReadText<9>(store, r, kItemSerial, &b->serial);
  if (Succeeded(code))
    code = ReadText<16>(store, r, kItemTargetVersion, &b->targetVersion);
  if (Succeeded(code))
    code = ReadText<16>(store, r, kItemPreviousVersion, &b->previousVersion);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemStage, &b->stage);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemMonitorKind, &b->monitorKind);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemSettingB8, &b->settingB8);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemSetting54, &b->setting54);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemSetting45, &b->setting45);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemSetting53, &b->setting53);
  if (Succeeded(code))
    code = ReadNumber(store, r, kItemSetting22, &b->setting22, 2);
  return code;
}

std::mutex& FailureMutex() {
  static std::mutex mutex;
  return mutex;
}

BackupWriteFailure& LastFailure() {
  static BackupWriteFailure failure;
  return failure;
}

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void()>& BeforeSave() {
  static std::function<void()> hook;
  return hook;
}

// The hook runs under HookMutex, so replacing it waits for a running hook to return.
void RunBeforeSave() {
  const std::lock_guard lock(HookMutex());
  if (BeforeSave()) {
    BeforeSave()();
  }
}

ResultCode RecordWriteFailure(std::string path, std::string reason) {
  const std::lock_guard lock(FailureMutex());
  LastFailure() = {std::move(path), std::move(reason)};
  return kErrBackupNotWritten;
}

}  // namespace

BackupWriteFailure LastBackupWriteFailure() {
  const std::lock_guard lock(FailureMutex());
  return LastFailure();
}

bool BackupRecordIsConsistent(std::int32_t monitorKind, std::int32_t stage) {
  // Monitor kind 1 is consistent only at stage 400 or 500, and every other kind is consistent at
  // any stage: kind 1 at stage 100 fails, kind 0 at stage 100 passes.
  return monitorKind != 1 || stage == 400 || stage == 500;
}

ResultCode CreateBackupRecord(const BackupMonitorValues& values, BackupRecord* backup,
                              CUpdateFileStore& store) {
  if (backup == nullptr) {
    return kErrInvalid;
  }
  // The store's own refusals come first, then values the record cannot hold.
  ResultCode code = store.CheckStateRecordSlot(values.model);
  if (Failed(code)) {
    return code;
  }
  // Settings B8 and 54 must be 0 or 1 and the kind must fit a byte, because the record stores each
  // of them as one byte.
  if (values.settingB8 < 0 || values.settingB8 > 1 || values.setting54 < 0 ||
      values.setting54 > 1 || values.monitorKind < 0 || values.monitorKind > 0xFF) {
    return kErrInvalid;
  }
  CMonitorStateRecord fields;
  fields.monitorKind = static_cast<std::uint8_t>(values.monitorKind);
  fields.model = values.model;
  fields.serial = values.serial;
  fields.previousVersion = values.previousVersion;
  fields.stage = 100;
  fields.settingB8 = static_cast<std::uint8_t>(values.settingB8);
  fields.setting54 = static_cast<std::uint8_t>(values.setting54);
  FileHandle handle{};
  code = store.CreateStateRecord(fields, &handle);
  if (Failed(code)) {
    return code;
  }
  // backup is reset before filling, so no field of an earlier record survives; only the values
  // passed in are copied.
  store.SetStateRecordInUse(handle);
  *backup = BackupRecord{};
  backup->record = handle;
  backup->model = values.model;
  backup->serial = values.serial;
  backup->previousVersion = values.previousVersion;
  backup->monitorKind = values.monitorKind;
  backup->settingB8 = values.settingB8;
  backup->setting54 = values.setting54;
  return kResultOk;
}

void SetBeforeBackupSave(std::function<void()> hook) {
  const std::lock_guard lock(HookMutex());
  BeforeSave() = std::move(hook);
}

ResultCode SaveBackupFile(FileHandle record) {
  return SaveBackupFile(record, UpdateFileStore(), ExecutablePath);
}

ResultCode SaveBackupFile(FileHandle record, CUpdateFileStore& store,
                          const ExecutablePathSource& executablePath) {
  const std::string path = BackupPath(executablePath);
  if (path.empty()) {
    // An empty path has two causes: a missing executable path, given as kErrNoExecutablePath, or
    // no usable folder at all, given as a write failure with an empty path.
    if (!executablePath || !executablePath()) {
      return kErrNoExecutablePath;
    }
    return RecordWriteFailure(
        {}, "the program's folder cannot be written and there is no state folder (HOME)");
  }
  // The record is saved after every change of the update: only what changed is
  // enciphered again.
  std::span<const std::uint8_t> file;
  const ResultCode code = store.EncodeStateRecord(record, &file);
  if (Failed(code)) {
    return code;
  }
  RunBeforeSave();
  std::string reason;
  if (!CreateBackupFolder(path, &reason)) {
    return RecordWriteFailure(path, reason);
  }
  // Always a file of its own: a link or anything else planted at the path is replaced,
  // never followed.
  if (Failed(WriteFileAtomically(path, file, WriteTarget::kReplace, &reason))) {
    return RecordWriteFailure(path, reason);
  }
  return kResultOk;
}

ResultCode SaveBackupFile(BackupRecord* backup, CUpdateFileStore& store,
                          const ExecutablePathSource& executablePath) {
  if (backup == nullptr) {
    return kErrInvalid;
  }
  const ResultCode code = SaveBackupFile(backup->record, store, executablePath);
  if (Succeeded(code)) {
    // The path is set only after a successful save and is formed again by BackupPath rather than
    // kept from the save.
    backup->path = BackupPath(executablePath);
  }
  return code;
}

bool BackupFileExists(const ExecutablePathSource& executablePath) {
  const std::string path = BackupPath(executablePath);
  std::error_code ignored;
  // An empty path means no file; errors from exists are ignored and read as absent.
  return !path.empty() && std::filesystem::exists(path, ignored);
}

int RemoveStaleBackupTemporaries(const ExecutablePathSource& executablePath) {
  const std::filesystem::path path = BackupPath(executablePath);
  if (path.empty()) {
    return 0;
  }
  // The name the atomic save gives its temporary: "." + the file's name + "." and six
  // characters.
  const std::string prefix = "." + path.filename().string() + ".";
  constexpr std::size_t kUniqueChars = 6;
  const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
  std::error_code error;
  std::vector<std::filesystem::path> stale;
  // A listing error ends the scan quietly; the files found up to then are still removed.
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string name = it->path().filename().string();
    // Only entries named with the prefix plus exactly six characters that are regular files, not
    // links, are collected, for example ".backup.Ab3xQ9" for ".backup".
    if (name.size() == prefix.size() + kUniqueChars && name.starts_with(prefix) &&
        it->symlink_status(error).type() == std::filesystem::file_type::regular) {
      stale.push_back(it->path());
    }
  }
  int removed = 0;
  for (const auto& file : stale) {
    removed += std::filesystem::remove(file, error) ? 1 : 0;
  }
  return removed;
}

bool DeleteBackupFile(const std::string& path, std::string* reason) {
  // An empty path and an already absent file both count as deleted; errno is read only when Unlink
  // has failed.
  if (path.empty() || CurrentFileCalls().Unlink(path.c_str()) == 0 || errno == ENOENT) {
    return true;
  }
  if (reason != nullptr) {
    *reason = std::error_code(errno, std::system_category()).message();
  }
  return false;
}

BackupFileCheck CheckBackupFile(const std::string& path) {
  struct stat info {};
  // lstat is used, so a symbolic link at the path is reported as kNotAFile rather than followed.
  if (path.empty() || ::lstat(path.c_str(), &info) != 0) {
    return {BackupFileKind::kNone, 0};
  }
  if (!S_ISREG(info.st_mode)) {
    return {BackupFileKind::kNotAFile, 0};
  }
  if (info.st_uid != ::geteuid()) {
    return {BackupFileKind::kOtherOwner, 0};
  }
  if (FolderOthersMayWrite(std::filesystem::path(path).parent_path().string())) {
    return {BackupFileKind::kOpenFolder, 0};
  }
  // Opened only to prove it is readable. O_NOFOLLOW fails if the path has become a link, and
  // O_NONBLOCK keeps the open from blocking on a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return {BackupFileKind::kUnreadable, errno};
  }
  ::close(fd);
  // The size from lstat is checked before decoding, so an oversized file is never read.
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxContainerFileSize) {
    return {BackupFileKind::kNotARecord, 0};
  }
  std::vector<std::uint8_t> plain;
  const ResultCode decoded = DecodeFile(path, &plain);
  // kErrCannotOpen from decoding means the bytes could not be read, reported as EIO. Any other
  // failure, or a plaintext of another kind, is not our record.
  if (decoded == kErrCannotOpen) {
    return {BackupFileKind::kUnreadable, EIO};
  }
  if (Failed(decoded) || PlaintextKind(plain) != kKindStateRecord) {
    return {BackupFileKind::kNotARecord, 0};
  }
  return {BackupFileKind::kOurRecord, 0};
}

bool SetAsideBackupFile(const std::string& path, std::string* movedTo, int* error) {
  // The new name is the path plus ".unreadable-" and the local time as year, month, day, hour,
  // minute and second.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = path + ".unreadable-" + stamp;
  constexpr int kNamesTried = 100;
  for (int n = 1; n <= kNamesTried; ++n) {
    const std::string target = n == 1 ? base : base + "-" + std::to_string(n);
    // RENAME_NOREPLACE never overwrites. When the name exists, "-2" up to "-100" is tried; any
    // other error stops at once, and the last errno is returned.
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      *movedTo = target;
      return true;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  *error = errno;
  return false;
}

ResultCode ReadBackupRecord(BackupRecord* backup, CUpdateFileStore& store) {
  if (backup == nullptr) {
    return kErrInvalid;
  }
  const ResultCode code = ReadItems(store, backup);
  if (Failed(code)) {
    return code;
  }
  // Sub-images 1 to 3 are optional items stored at images[1] to images[3]. A missing one leaves
  // its slot unchanged, and index 0 is never set here.
  for (int id = 1; id <= 3; ++id) {
    SubImageInfo info;
    if (Succeeded(store.GetFileItem(kItemSubImage1 + id - 1, &info, sizeof info, backup->record))) {
      backup->images[id] = info;
    }
  }
  return kResultOk;
}

ResultCode LoadBackupRecord(BackupRecord* backup, CUpdateFileStore& store,
                            const ExecutablePathSource& executablePath) {
  if (backup == nullptr) {
    return kErrInvalid;
  }
  const std::string path = BackupPath(executablePath);
  if (path.empty()) {
    return kErrCannotOpen;  // without the program's path there is no backup file to open
  }
  // A file that exists but is not our state record gives kErrChecksum; every other refusal gives
  // kErrCannotOpen.
  switch (CheckBackupFile(path).kind) {
    case BackupFileKind::kOurRecord:
      break;
    case BackupFileKind::kNotARecord:
      return kErrChecksum;
    case BackupFileKind::kNone:
    case BackupFileKind::kOtherOwner:
    case BackupFileKind::kOpenFolder:
    case BackupFileKind::kNotAFile:
    case BackupFileKind::kUnreadable:
      return kErrCannotOpen;
  }
  FileHandle handle{};
  ResultCode code = store.LoadUpdateFile(path, &handle);
  if (Failed(code)) {
    return code;
  }
  // record and path are set before the items are read, so after a later failure backup refers to a
  // loaded handle that is not marked in use.
  backup->record = handle;
  backup->path = path;
  code = ReadBackupRecord(backup, store);
  if (Failed(code)) {
    return code;
  }
  if (!BackupRecordIsConsistent(backup->monitorKind, backup->stage)) {
    return kErrChecksum;
  }
  store.SetStateRecordInUse(handle);
  return kResultOk;
}

}  // namespace lf
