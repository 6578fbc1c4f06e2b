// The demo: the built-in emulated monitor (the one the sample update file fits) on an
// emulated HID bus installed in place of the real one, so that nothing real is touched.
// The protocol's waits pass `speed` times faster than real time, so a person still sees
// the progress move. With a state file the monitor keeps its flash, version words,
// settings and mode there across runs (written atomically whenever a mode switch begins
// or ends, before the monitor answers a read that follows writes, every second while the
// session lives, and at its end), so a run killed midway resumes on the next start as it
// would with a real monitor. The backup record of an emulated update lives beside the
// state file (in a private temporary folder without one), never where a real update
// looks for its own.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "sim/emulated_bus.h"

namespace lf {

class EmulatedSession {
 public:
  // Clock speed of the demo: the sample's whole update (about 42 s of protocol waits)
  // takes five to six seconds of real time.
  static constexpr std::int64_t kDemoSpeed = 8;

  // The demo monitor: the default emulated monitor, taking sub-image 1 in 512-byte blocks.
  static sim::MonitorConfig DemoMonitorConfig();

  // Loads the state file when it exists (an empty path: no state file) and installs the
  // clock, the bus and the backup folder. When the state file cannot be read, is not a
  // monitor state or cannot be written, Error() says why and nothing is installed.
  explicit EmulatedSession(std::filesystem::path stateFile = {}, std::int64_t speed = kDemoSpeed);
  // Saves the state a last time and puts back the real bus, clock and backup rule.
  ~EmulatedSession();
  EmulatedSession(const EmulatedSession&) = delete;
  EmulatedSession& operator=(const EmulatedSession&) = delete;

  // Empty when the session is installed.
  const std::string& Error() const { return error_; }
  // The last failure to write the state file (empty when every save succeeded).
  std::string SaveError();
  // Where the backup record of this session lives.
  const std::filesystem::path& BackupFolder() const { return backupFolder_; }
  // Writes the monitor's state now (nothing without a state file).
  void SaveState();

  sim::EmulatedBus& bus() { return bus_; }
  sim::EmulatedMonitor& monitor() { return *monitor_; }
  FastClock& clock() { return clock_; }

 private:
  bool LoadState(sim::MonitorState* state, bool* found);
  void WriteState(const sim::MonitorState& state);
  void SaveEverySecond();

  FastClock clock_;
  std::filesystem::path stateFile_;
  std::filesystem::path backupFolder_;
  bool temporaryFolder_ = false;
  bool installed_ = false;
  std::string error_;
  sim::EmulatedBus bus_;
  std::shared_ptr<sim::EmulatedMonitor> monitor_;

  std::mutex saveMutex_;  // guards what follows
  std::vector<std::uint8_t> lastWritten_;
  std::string saveError_;
  bool quit_ = false;
  std::condition_variable wake_;
  std::thread saver_;
};

}  // namespace lf
