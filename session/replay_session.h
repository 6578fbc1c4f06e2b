// `--replay`: the runs of an exchange log played back in this process, each on a bus that
// answers from the log (ReplayBus), on a virtual clock (the log's waits take no time) and
// with the backup record in a private temporary folder, kept from one run to the next so
// that a run cut off and its resume replay as they happened. Nothing real is touched.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "session/replay_bus.h"

namespace lf {

class ReplaySession {
 public:
  // Installs the clock and the backup folder; Error() says why not when no private folder
  // can be made.
  ReplaySession();
  ~ReplaySession();
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  const std::string& Error() const { return error_; }

  // Puts a bus answering from run in place (run must outlive it) and returns it; the bus
  // of an earlier run is taken out first.
  ReplayBus& BeginRun(const LoggedRun& run);
  // Takes the run's bus out; the difference, if the run met one.
  std::optional<ReplayDifference> EndRun();

 private:
  VirtualClock clock_;
  std::filesystem::path backupFolder_;
  std::unique_ptr<ReplayBus> bus_;
  std::string error_;
};

// Whether the update file fits the log: empty when every run of the log was made with a
// file of this size and SHA-256, else what differs, naming the logged file.
std::string CheckReplayFile(const std::vector<LoggedRun>& runs,
                            const std::filesystem::path& updateFile);

}  // namespace lf
