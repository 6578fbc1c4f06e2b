// An emulated monitor: the device side of the monitor protocol behind a real report
// descriptor. It appears on the bus as its normal interface or, while its loader runs, as
// its update-mode interface; mode changes follow the clock (platform/clock.h), so under a
// virtual clock they happen as the host sleeps. Faults and a journal of every exchange
// serve the tests. Safe to use from several threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/clock.h"
#include "platform/hid/hid_transport.h"
#include "sim/exchange_journal.h"
#include "sim/monitor_config.h"
#include "sim/monitor_firmware.h"
#include "sim/monitor_state.h"
#include "sim/report_layout.h"

namespace lf::sim {

// How the monitor shows itself on the bus in one mode.
struct Presentation {
  MonitorMode mode = MonitorMode::kNormal;
  hid::HidAttributes attributes;
};

class EmulatedMonitor : public std::enable_shared_from_this<EmulatedMonitor> {
 public:
  static std::shared_ptr<EmulatedMonitor> Create(const MonitorConfig& config);
  ~EmulatedMonitor();
  EmulatedMonitor(const EmulatedMonitor&) = delete;
  EmulatedMonitor& operator=(const EmulatedMonitor&) = delete;

  // Called, with the monitor's lock held, whenever one of its interfaces appears (true) or
  // leaves (false). The listener must not call back into the monitor.
  using PresenceListener = std::function<void(const Presentation&, bool present)>;
  void SetPresenceListener(PresenceListener listener);

  const MonitorConfig& Config() const { return config_; }
  Presentation PresentationOf(MonitorMode mode) const;
  const ReportLayout& LayoutOf(MonitorMode mode) const;
  // Whether an interface of the monitor is on the bus now, and which mode it is in.
  bool IsPresent();
  MonitorMode Mode();

  // A connection to the interface the monitor presents now; null when it is off the bus
  // or presents the other mode.
  std::unique_ptr<hid::HidTransport> Open(MonitorMode mode);

  // The user's hands: the mains switch and the USB cable.
  void PowerCycle();
  void PowerOff();
  void PowerOn();
  void Unplug();
  void Plug();

  // What the monitor keeps (monitor_state.h) as it stands now; the mode is the one it runs
  // in once a switch under way has ended.
  MonitorState KeptState();
  // Starts again from a kept state, as after a power-up in that mode (a switch under way
  // is forgotten); false, with nothing changed, when a flash in it does not fit.
  bool RestoreState(const MonitorState& state);
  // Called, with the monitor's lock held, whenever the kept state must reach its file
  // before the monitor goes on: when a mode switch begins or ends and at a power loss.
  // Writes alone are kept when KeepStateIfWritten is called, never on every exchange.
  // The listener must not call back into the monitor.
  using StateListener = std::function<void(const MonitorState&)>;
  void SetStateListener(StateListener listener);
  // Hands the kept state to the state listener now (the end of a demo).
  void KeepStateNow();
  // The same when the host has written anything since the listener last had the state
  // (a periodic save, and before the host keeps a record of what it has done).
  void KeepStateIfWritten();

  void SetFaults(const FaultPlan& faults);
  // Sets the status word (0xFF01:0xC0; bit 0x100 means busy) until the next power-up.
  void SetStatusWord(std::uint32_t status);

  std::vector<JournalEntry> Journal();
  void ClearJournal();

  VersionWords RunningVersion();
  MonitorSettings Settings();
  // Settings 54, 53 and 45 as the monitor applies them, whichever controls carry them.
  std::uint32_t Setting54();
  std::uint32_t Setting53();
  std::uint32_t Setting45();
  std::uint32_t IdentifyMark();
  bool BlockModeFinished();
  std::vector<std::uint8_t> BlockFlash();
  std::vector<std::uint8_t> LoaderFlash(std::size_t target);

  // Used by the monitor's transports: a transfer on the connection opened at epoch.
  hid::TransferResult GetFeature(std::uint64_t epoch, const ReportLayout& layout,
                                 std::span<std::uint8_t> report, std::size_t* received);
  hid::TransferResult SetFeature(std::uint64_t epoch, const ReportLayout& layout,
                                 std::span<const std::uint8_t> report);
  bool IsConnection(std::uint64_t epoch);

 private:
  explicit EmulatedMonitor(const MonitorConfig& config);

  // Counts the exchange and applies the armed faults; false when a fault took it.
  bool BeginExchange(hid::TransferResult* result);
  void Record(std::uint8_t reportId, const ReportLayout& layout, Direction direction,
              std::span<const std::uint8_t> data, hid::TransferResult result);
  // Pulls the cable when the exchange just answered is the one the faults name.
  void PullCableIfNamed();
  // The data bytes of a report (false: the monitor refuses it), and a write of them.
  bool ReadReport(const ReportLayout& layout, std::uint8_t reportId,
                  std::vector<std::uint8_t>* data);
  bool WriteReport(const ReportLayout& layout, std::uint8_t reportId,
                   std::span<const std::uint8_t> data, ModeRequest* request);
  void Apply(ModeRequest request);
  // Runs step after delayMs of the clock, unless a power event came first.
  void Schedule(std::int64_t delayMs, std::function<void(EmulatedMonitor&)> step);
  void LoseVolatileState();
  MonitorState KeptStateLocked() const;
  // Hands the kept state to the state listener.
  void KeepState();
  // Raises removal and arrival for the difference between the old and the new presence.
  void UpdatePresence();
  bool Visible() const { return powered_ && plugged_ && !switching_; }

  const MonitorConfig config_;
  const ReportLayout normalLayout_;
  const ReportLayout updateLayout_;
  std::mutex mutex_;
  MonitorFirmware firmware_;
  FaultPlan faults_;
  PresenceListener listener_;
  bool powered_ = true;
  bool plugged_ = true;
  bool switching_ = false;  // between leaving the bus and coming back in the new mode
  MonitorMode mode_ = MonitorMode::kNormal;
  bool shownVisible_ = false;
  MonitorMode shownMode_ = MonitorMode::kNormal;
  std::uint64_t epoch_ = 1;
  std::uint64_t timeline_ = 0;  // raised by power events; scheduled steps of an older one lapse
  bool switchPending_ = false;
  MonitorMode switchTarget_ = MonitorMode::kNormal;  // where a pending switch leads
  StateListener stateListener_;
  bool writesNotKept_ = false;  // writes since the state listener last saw the state
  std::uint64_t exchanges_ = 0;
  int namedExchangesSeen_ = 0;  // of faults_.disconnectAfter since the faults were armed
  std::vector<JournalEntry> journal_;
};

}  // namespace lf::sim
