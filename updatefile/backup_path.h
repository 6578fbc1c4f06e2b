// Where the backup file lives: beside the program's own file when that folder may be
// written (an unpacked or self-built copy), else in the user's state folder,
// $XDG_STATE_HOME/lumaflash/ (by default ~/.local/state/lumaflash/). Saving, testing for
// and loading the file all form the path by the same rule, so a record is found again
// where it was saved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lf {

// Gives the program's full path, or nullopt when it cannot be obtained.
using ExecutablePathSource = std::function<std::optional<std::string>()>;

// True for a program installed into the system's folders (/usr, /bin, /sbin): its backup
// file never goes beside it, even for a user who may write there (root), since nothing
// of ours is ever written into those folders.
bool IsInstalledProgramPath(std::string_view executablePath);

// Keeps the backup file in `folder` instead of where the rule puts it (an emulated
// monitor's record lives beside its state file, never where a real update looks). An
// empty folder brings the rule back. Process-wide.
void SetBackupFolderOverride(std::string folder);

// The executable's path cut after its last '/' or '\', followed by ".backup":
// "C:\Tools\x\app.exe" gives "C:\Tools\x\.backup", "/opt/lf/lumaflash" "/opt/lf/.backup".
std::string BackupPathFor(std::string_view executablePath);

// The state folder of the backup file from the values of XDG_STATE_HOME and HOME (either
// may be null): "<XDG_STATE_HOME>/lumaflash" when that is an absolute path, else
// "<HOME>/.local/state/lumaflash"; empty when neither gives an absolute path.
std::string BackupStateFolder(const char* xdgStateHome, const char* home);

// The home folder: HOME when it is an absolute path, else the account's home folder from
// the account database; empty when neither is known.
std::string UserHomeFolder();

// The state folder of this process's environment: BackupStateFolder of XDG_STATE_HOME and
// UserHomeFolder(); empty when there is none.
std::string UserStateFolder();

// True when users other than this one may create or remove names in `folder`: it is
// writable by everyone, or by a group this user is not the primary member of (a sticky
// folder such as /tmp counts), or it cannot be examined.
bool FolderOthersMayWrite(const std::string& folder);

// The backup path of the running program (formed anew on every call): the override's
// folder when one is set; empty when the program's path cannot be obtained; beside the
// program when its folder may be written by this user and by no other, and is not a
// system folder; else in the state folder of
// this process's environment (empty when there is none).
std::string BackupPath(const ExecutablePathSource& executablePath);

// Creates the folders of `backupPath` that do not exist yet, each readable by its owner
// alone (0700), whatever the umask; the program's own "lumaflash" state folder is made
// 0700 when an earlier version left it open to others. False with the system's reason
// when one cannot be created.
bool CreateBackupFolder(const std::string& backupPath, std::string* reason);

}  // namespace lf
