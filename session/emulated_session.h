// The demo: the built-in emulated monitor (the one the sample update file fits) on an
// emulated HID bus installed in place of the real one, so that nothing real is touched.
// The protocol's waits pass `speed` times faster than real time, so a person still sees
// the progress move. With a state file the monitor keeps its flash, version words,
// settings and mode there across runs (written atomically whenever a mode switch begins
// or ends, before every save of the backup record, once a second while the host writes,
// and at the session's end; never on every exchange), so a run killed midway resumes on
// the next start as it would with a real monitor. The backup record of an emulated update
// lives in the user's state folder, in a folder of its own for each state file (in a
// private temporary folder without one), never beside the state file and never where a
// real update looks for its own. Several state files give several monitors on the one bus,
// each with a serial number of its own (by its place in the list) and its own record folder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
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
  // The serial number of the session's monitor at `index` (from 0): 20260001, 20260002...
  static std::string DemoSerial(std::size_t index);

  // Loads the state file when it exists (an empty path: no state file) and installs the
  // clock, the bus and the backup folder. When the state file cannot be read, is not a
  // monitor state or cannot be written, Error() says why and nothing is installed.
  explicit EmulatedSession(std::filesystem::path stateFile = {}, std::int64_t speed = kDemoSpeed);
  // One monitor per state file (none given: one without). Two state files in one folder
  // are refused: each monitor's backup record lives beside its own.
  explicit EmulatedSession(std::vector<std::filesystem::path> stateFiles,
                           std::int64_t speed = kDemoSpeed);
  // One monitor other than the demo's (a twin, session/twin.h), its state in stateFile (an
  // empty path: none).
  EmulatedSession(const sim::MonitorConfig& config, std::filesystem::path stateFile,
                  std::int64_t speed);
  // Saves the states a last time and puts back the real bus, clock and backup rule.
  ~EmulatedSession();
  EmulatedSession(const EmulatedSession&) = delete;
  EmulatedSession& operator=(const EmulatedSession&) = delete;

  // Empty when the session is installed.
  const std::string& Error() const { return error_; }
  // The last failure to write a state file (empty when every save succeeded).
  std::string SaveError();
  // The folder of the backup record that belongs to a state file:
  // <state folder>/emulated/<file name>-<hash of its full path>; empty without a state
  // folder.
  static std::filesystem::path RecordFolder(const std::filesystem::path& stateFile);

  // Where the backup record of an update lives now (that of the first monitor, or the one
  // UseBackupFolderOf chose).
  const std::filesystem::path& BackupFolder() const { return backupFolder_; }
  // Moves the backup record's folder to that of the monitor with this serial number; false
  // (nothing changed) when no monitor of the session has it.
  bool UseBackupFolderOf(std::string_view serial);
  // Writes every monitor's state now (nothing without a state file).
  void SaveState();

  sim::EmulatedBus& bus() { return bus_; }
  std::size_t MonitorCount() const { return kept_.size(); }
  sim::EmulatedMonitor& monitor(std::size_t index = 0) { return *kept_.at(index)->monitor; }
  // The monitor with this serial number; the first when none has it.
  sim::EmulatedMonitor& MonitorWithSerial(std::string_view serial);
  FastClock& clock() { return clock_; }

 private:
  EmulatedSession(std::vector<std::filesystem::path> stateFiles, std::int64_t speed,
                  std::optional<sim::MonitorConfig> config);
  // One monitor and where it is kept.
  struct Kept {
    std::size_t index = 0;
    std::filesystem::path stateFile;
    std::filesystem::path backupFolder;
    bool temporaryFolder = false;
    std::shared_ptr<sim::EmulatedMonitor> monitor;
    std::vector<std::uint8_t> lastWritten;  // guarded by saveMutex_
  };

  bool AddKept(std::size_t index, const std::filesystem::path& stateFile);
  bool PlaceBackupFolder(Kept& kept);
  bool LoadState(Kept& kept, sim::MonitorState* state, bool* found);
  void WriteState(Kept& kept, const sim::MonitorState& state);
  // Hands over the state of every monitor with a state file that the host wrote to.
  void KeepWrittenStates();
  void SaveEverySecond();

  FastClock clock_;
  std::filesystem::path backupFolder_;
  bool installed_ = false;
  std::string error_;
  sim::EmulatedBus bus_;
  std::vector<std::unique_ptr<Kept>> kept_;
  std::optional<sim::MonitorConfig> givenConfig_;  // in place of the demo monitor's

  std::mutex saveMutex_;  // guards what follows and each Kept's lastWritten
  std::string saveError_;
  bool quit_ = false;
  std::condition_variable wake_;
  std::thread saver_;
};

}  // namespace lf
