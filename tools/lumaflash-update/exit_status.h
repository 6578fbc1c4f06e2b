// The exit statuses of lumaflash-update, listed in its --help and in the README.
#pragma once

namespace lf::update_tool {

inline constexpr int kExitOk = 0;               // updated, finished update found, listed, discarded
inline constexpr int kExitFailed = 1;           // the update (or the file) failed: message and code
inline constexpr int kExitUsage = 2;            // the command line is wrong
inline constexpr int kExitNoMonitor = 3;        // no monitor found (or one that cannot be opened)
inline constexpr int kExitLocked = 4;           // another update is running
inline constexpr int kExitNotConfirmed = 5;     // declined, or no terminal and no --yes
inline constexpr int kExitAlreadyApplied = 6;   // the monitor already has this firmware
inline constexpr int kExitSeveralMonitors = 7;  // several monitors and no --serial: listed
inline constexpr int kExitLockFailed = 8;       // the update lock cannot be taken: says why
inline constexpr int kExitInterrupted = 130;    // stopped by Ctrl-C or SIGTERM; the record stays

}  // namespace lf::update_tool
