/*
 * Simulates one monitor over HID from its configuration, a firmware model and report layouts for
 * both modes. UpdatePresence compares Visible() with what listeners were last told and announces
 * any removal and arrival, bumping epoch_ so transports opened earlier stop reaching the monitor.
 * GetFeature and SetFeature check that epoch, count the exchange against the fault plan, pass each
 * report field to the firmware, journal the exchange and may start a mode switch. Delayed steps
 * carry the timeline they were scheduled in and are skipped once a power event or restore has
 * advanced it. A state listener receives the persistent state whenever it is kept.
 */
#include "sim/emulated_monitor.h"

#include <algorithm>

#include "sim/emulated_transport.h"

namespace lf::sim {
namespace {

constexpr std::uint16_t kUpdateModeVersionNumber = 40000;

}  // namespace

std::shared_ptr<EmulatedMonitor> EmulatedMonitor::Create(const MonitorConfig& config) {
  // Always held by a shared_ptr, which Open's shared_from_this and Schedule's weak_from_this need.
  return std::shared_ptr<EmulatedMonitor>(new EmulatedMonitor(config));
}

EmulatedMonitor::EmulatedMonitor(const MonitorConfig& config)
    : config_(config),
      normalLayout_(LayoutFor(config, MonitorMode::kNormal)),
      updateLayout_(LayoutFor(config, MonitorMode::kUpdate)),
      firmware_(config) {
  // Starts as shown visible without telling anyone; the bus reports this first arrival itself.
  shownVisible_ = Visible();
}

EmulatedMonitor::~EmulatedMonitor() = default;

void EmulatedMonitor::SetPresenceListener(PresenceListener listener) {
  std::lock_guard lock(mutex_);
  listener_ = std::move(listener);
}

Presentation EmulatedMonitor::PresentationOf(MonitorMode mode) const {
  // The normal identity is the base; update mode changes only the product ID or only the version
  // number, depending on configuration.
  Presentation presentation{
      mode, {config_.vendorId, config_.normalProductId, config_.normalVersionNumber}};
  if (mode == MonitorMode::kUpdate) {
    switch (config_.updatePresentation) {
      case UpdatePresentation::kProduct6:
        presentation.attributes.productId = 6;
        break;
      case UpdatePresentation::kProduct14:
        presentation.attributes.productId = 14;
        break;
      case UpdatePresentation::kProduct2Version40000:
        presentation.attributes.versionNumber = kUpdateModeVersionNumber;
        break;
    }
  }
  return presentation;
}

const ReportLayout& EmulatedMonitor::LayoutOf(MonitorMode mode) const {
  return mode == MonitorMode::kNormal ? normalLayout_ : updateLayout_;
}

bool EmulatedMonitor::IsPresent() {
  std::lock_guard lock(mutex_);
  return shownVisible_;
}

MonitorMode EmulatedMonitor::Mode() {
  std::lock_guard lock(mutex_);
  return mode_;
}

std::unique_ptr<hid::HidTransport> EmulatedMonitor::Open(MonitorMode mode) {
  std::lock_guard lock(mutex_);
  // Only the interface currently announced can be opened, and the transport is bound to the
  // current epoch.
  if (!shownVisible_ || shownMode_ != mode) {
    return nullptr;
  }
  return std::make_unique<EmulatedTransport>(shared_from_this(), mode, epoch_);
}

bool EmulatedMonitor::IsConnection(std::uint64_t epoch) {
  std::lock_guard lock(mutex_);
  return shownVisible_ && epoch == epoch_;
}

void EmulatedMonitor::UpdatePresence() {
  bool visible = Visible();
  // Nothing happens when visibility is unchanged and, if visible, the mode still matches.
  // Otherwise the old interface is removed before the new one arrives, so a mode change shows as a
  // removal and then an arrival, each step bumping epoch_. Listeners are called with mutex_ held.
  if (visible == shownVisible_ && (!visible || mode_ == shownMode_)) {
    return;
  }
  if (shownVisible_) {
    ++epoch_;
    shownVisible_ = false;
    if (listener_) {
      listener_(PresentationOf(shownMode_), false);
    }
  }
  if (visible) {
    ++epoch_;
    shownVisible_ = true;
    shownMode_ = mode_;
    if (listener_) {
      listener_(PresentationOf(mode_), true);
    }
  }
}

MonitorState EmulatedMonitor::KeptStateLocked() const {
  MonitorState state;
  state.factoryVersion = firmware_.FactoryVersion();
  state.settings = firmware_.Settings();
  // A pending switch is kept as its target mode, so the kept state already shows the mode the
  // monitor is switching to.
  state.mode = switchPending_ ? switchTarget_ : mode_;
  state.blockFlash = WithoutErasedTail(firmware_.Blocks().Flash());
  state.loaderFlash[0] = WithoutErasedTail(firmware_.Loader().Flash(0));
  state.loaderFlash[1] = WithoutErasedTail(firmware_.Loader().Flash(1));
  return state;
}

void EmulatedMonitor::KeepState() {
  // Cleared even without a listener, so a later KeepStateIfWritten does nothing until another
  // accepted write.
  writesNotKept_ = false;
  if (stateListener_) {
    stateListener_(KeptStateLocked());
  }
}

void EmulatedMonitor::KeepStateNow() {
  std::lock_guard lock(mutex_);
  KeepState();
}

void EmulatedMonitor::KeepStateIfWritten() {
  std::lock_guard lock(mutex_);
  // Only a SetFeature the firmware accepted sets writesNotKept_.
  if (writesNotKept_) {
    KeepState();
  }
}

MonitorState EmulatedMonitor::KeptState() {
  std::lock_guard lock(mutex_);
  return KeptStateLocked();
}

bool EmulatedMonitor::RestoreState(const MonitorState& state) {
  std::lock_guard lock(mutex_);
  if (!firmware_.Restore(state.factoryVersion, state.settings, state.blockFlash,
                         state.loaderFlash)) {
    return false;
  }
  // Advancing the timeline cancels every step scheduled before the restore; UpdatePresence then
  // announces any change of mode or visibility.
  ++timeline_;
  LoseVolatileState();
  mode_ = state.mode;
  UpdatePresence();
  return true;
}

void EmulatedMonitor::SetStateListener(StateListener listener) {
  std::lock_guard lock(mutex_);
  stateListener_ = std::move(listener);
}

void EmulatedMonitor::LoseVolatileState() {
  firmware_.ResetVolatile();
  switchPending_ = false;
  switching_ = false;
}

void EmulatedMonitor::PowerCycle() {
  std::lock_guard lock(mutex_);
  ++timeline_;
  // Two UpdatePresence calls make listeners see a removal and then an arrival with fresh epochs,
  // even when the monitor was already in normal mode.
  powered_ = false;
  UpdatePresence();
  LoseVolatileState();
  mode_ = MonitorMode::kNormal;
  powered_ = true;
  UpdatePresence();
  KeepState();
}

void EmulatedMonitor::PowerOff() {
  std::lock_guard lock(mutex_);
  ++timeline_;
  powered_ = false;
  LoseVolatileState();
  mode_ = MonitorMode::kNormal;  // the next power-up starts the normal firmware
  UpdatePresence();
  KeepState();
}

void EmulatedMonitor::PowerOn() {
  std::lock_guard lock(mutex_);
  powered_ = true;
  // Powering on neither advances the timeline nor keeps state.
  UpdatePresence();
}

void EmulatedMonitor::Unplug() {
  std::lock_guard lock(mutex_);
  plugged_ = false;
  UpdatePresence();
}

void EmulatedMonitor::Plug() {
  std::lock_guard lock(mutex_);
  plugged_ = true;
  UpdatePresence();
}

void EmulatedMonitor::Schedule(std::int64_t delayMs, std::function<void(EmulatedMonitor&)> step) {
  // The step holds only a weak reference, so nothing runs for a monitor destroyed before the delay
  // ends. Under the lock, the step runs only if the timeline has not changed since scheduling.
  std::weak_ptr<EmulatedMonitor> weak = weak_from_this();
  std::uint64_t timeline = timeline_;
  ScheduleAfterMs(delayMs, [weak, timeline, step = std::move(step)] {
    std::shared_ptr<EmulatedMonitor> self = weak.lock();
    if (!self) {
      return;
    }
    std::lock_guard lock(self->mutex_);
    if (self->timeline_ == timeline) {
      step(*self);
    }
  });
}

void EmulatedMonitor::Apply(ModeRequest request) {
  // Ignored while a switch is pending, and no switch starts when the matching fault flag is set.
  if (switchPending_ || request == ModeRequest::kNone) {
    return;
  }
  if (request == ModeRequest::kEnterUpdateMode && !faults_.neverEnterUpdateMode) {
    switchPending_ = true;
    switchTarget_ = MonitorMode::kUpdate;
    // Entering update mode takes two steps whose delays both count from this call. First the
    // normal interface leaves (switching_), then the update interface arrives with volatile state
    // lost.
    Schedule(config_.updateModeLeaveMs, [](EmulatedMonitor& m) {
      m.switching_ = true;
      m.UpdatePresence();
    });
    Schedule(config_.updateModeArriveMs, [](EmulatedMonitor& m) {
      // LoseVolatileState clears switching_ and switchPending_, so the arrival also ends the
      // switch.
      m.LoseVolatileState();
      m.mode_ = MonitorMode::kUpdate;
      m.UpdatePresence();
      m.KeepState();
    });
  } else if (request == ModeRequest::kRestartFromLoader && !faults_.neverLeaveUpdateMode) {
    switchPending_ = true;
    switchTarget_ = MonitorMode::kNormal;
    Schedule(config_.restartLeaveMs, [](EmulatedMonitor& m) {
      // A monitor that returns after the loader leaves and comes back in normal mode. Otherwise it
      // powers off in this one step, and the switch ends here because volatile state is lost.
      if (m.config_.returnsAfterLoader) {
        m.switching_ = true;
      } else {
        // The loader powers the monitor down; only the mains switch brings it back.
        m.powered_ = false;
        m.LoseVolatileState();
        m.mode_ = MonitorMode::kNormal;
      }
      m.UpdatePresence();
      m.KeepState();
    });
    if (config_.returnsAfterLoader) {
      Schedule(config_.restartArriveMs, [](EmulatedMonitor& m) {
        m.LoseVolatileState();
        m.mode_ = MonitorMode::kNormal;
        m.UpdatePresence();
        m.KeepState();
      });
    }
  }
  // Keeps state at once when a switch has started, so the kept mode is already the target.
  if (switchPending_) {
    KeepState();
  }
}

bool EmulatedMonitor::BeginExchange(hid::TransferResult* result) {
  // Counts every exchange on a current connection, failed ones included. The fault plan names
  // exchanges by this count, checked in order: failure, disconnect, power loss.
  ++exchanges_;
  if (exchanges_ == faults_.failExchange) {
    *result = hid::TransferResult::kFailed;
    return false;
  }
  // Unplugging leaves the timeline alone, so steps already scheduled still run.
  if (exchanges_ == faults_.disconnectAtExchange) {
    plugged_ = false;
    UpdatePresence();
    *result = hid::TransferResult::kNotConnected;
    return false;
  }
  if (exchanges_ == faults_.powerLossAtExchange) {
    ++timeline_;
    powered_ = false;
    LoseVolatileState();
    mode_ = MonitorMode::kNormal;
    UpdatePresence();
    KeepState();
    *result = hid::TransferResult::kNotConnected;
    return false;
  }
  return true;
}

void EmulatedMonitor::Record(std::uint8_t reportId, const ReportLayout& layout, Direction direction,
                             std::span<const std::uint8_t> data, hid::TransferResult result) {
  JournalEntry entry;
  entry.exchange = exchanges_;
  entry.reportId = reportId;
  std::vector<const ControlPlacement*> controls = layout.ControlsOf(reportId);
  // Page and usage are journaled only when the report holds exactly one control.
  if (controls.size() == 1) {
    entry.page = controls[0]->control.page;
    entry.usage = controls[0]->control.usage;
  }
  entry.direction = direction;
  entry.data.assign(data.begin(), data.end());
  entry.timeMs = NowMs();
  entry.result = result;
  journal_.push_back(std::move(entry));
}

bool EmulatedMonitor::ReadReport(const ReportLayout& layout, std::uint8_t reportId,
                                 std::vector<std::uint8_t>* data) {
  std::vector<const ControlPlacement*> controls = layout.ControlsOf(reportId);
  // The report is built zero-filled at the layout's length, and each control fills its own field
  // at its offset.
  data->assign(layout.DataLength(reportId), 0);
  for (const ControlPlacement* placement : controls) {
    std::span<std::uint8_t> field(data->data() + placement->offset, placement->control.byteLength);
    // In the one report of a monitor without report IDs a refused field reads as zeros.
    if (!firmware_.Read(placement->control, field, faults_) && layout.UsesReportIds()) {
      return false;
    }
  }
  // A report ID with no controls counts as a failed read.
  return !controls.empty();
}

bool EmulatedMonitor::WriteReport(const ReportLayout& layout, std::uint8_t reportId,
                                  std::span<const std::uint8_t> data, ModeRequest* request) {
  std::vector<const ControlPlacement*> controls = layout.ControlsOf(reportId);
  if (controls.empty()) {
    return false;
  }
  if (!layout.UsesReportIds() || controls.size() > 1) {
    // A shared report (the one report of a monitor without report IDs, or a numbered report
    // a recorded descriptor fills with several controls): only the fields the host actually
    // sent reach the monitor, and a read-only field in it is no refusal.
    for (const ControlPlacement* placement : controls) {
      const ControlDef& control = placement->control;
      // A field that does not fit wholly within the bytes sent is not written at all.
      if (placement->offset + control.byteLength <= data.size()) {
        firmware_.Write(control, data.subspan(placement->offset, control.byteLength), request);
      }
    }
    return true;
  }
  // A numbered report carries one control; a short report counts its missing bytes as zero.
  const ControlDef& control = controls.front()->control;
  std::vector<std::uint8_t> field(control.byteLength, 0);
  // Example: two bytes sent for a four-byte value reach the firmware as those two bytes followed
  // by two zeros; bytes past the field are dropped.
  std::copy_n(data.begin(), std::min(data.size(), field.size()), field.begin());
  return firmware_.Write(control, field, request);
}

hid::TransferResult EmulatedMonitor::GetFeature(std::uint64_t epoch, const ReportLayout& layout,
                                                std::span<std::uint8_t> report,
                                                std::size_t* received) {
  std::lock_guard lock(mutex_);
  *received = 0;
  if (report.empty()) {
    return hid::TransferResult::kFailed;
  }
  // The first byte is the report ID and stays in place; the data is copied after it.
  std::uint8_t reportId = report[0];
  hid::TransferResult result = hid::TransferResult::kOk;
  if (!shownVisible_ || epoch != epoch_) {
    return hid::TransferResult::kNotConnected;  // a stale connection reaches nothing
  }
  if (!BeginExchange(&result)) {
    Record(reportId, layout, Direction::kGet, {}, result);
    return result;
  }
  std::vector<std::uint8_t> data;
  if (!ReadReport(layout, reportId, &data)) {
    Record(reportId, layout, Direction::kGet, {}, hid::TransferResult::kFailed);
    return hid::TransferResult::kFailed;
  }
  // Example: a five-byte buffer for a report with 16 data bytes gets the ID plus the first four
  // bytes, and received is 5; a buffer of 17 or more gets all 16, and received is 17.
  std::size_t n = std::min(report.size(), data.size() + 1);
  std::copy_n(data.begin(), n - 1, report.begin() + 1);
  *received = n;
  Record(reportId, layout, Direction::kGet, report.subspan(1, n - 1), result);
  // Runs after Record, since it inspects the last journal entry.
  PullCableIfNamed();
  return result;
}

hid::TransferResult EmulatedMonitor::SetFeature(std::uint64_t epoch, const ReportLayout& layout,
                                                std::span<const std::uint8_t> report) {
  std::lock_guard lock(mutex_);
  if (report.empty()) {
    return hid::TransferResult::kFailed;
  }
  std::uint8_t reportId = report[0];
  std::span<const std::uint8_t> data = report.subspan(1);
  hid::TransferResult result = hid::TransferResult::kOk;
  if (!shownVisible_ || epoch != epoch_) {
    return hid::TransferResult::kNotConnected;  // a stale connection reaches nothing
  }
  if (!BeginExchange(&result)) {
    Record(reportId, layout, Direction::kSet, data, result);
    return result;
  }
  ModeRequest request = ModeRequest::kNone;
  bool ok = WriteReport(layout, reportId, data, &request);
  result = ok ? hid::TransferResult::kOk : hid::TransferResult::kFailed;
  Record(reportId, layout, Direction::kSet, data, result);
  if (ok) {
    // Only a write the firmware accepted marks state as unkept, may start a mode switch, or counts
    // toward the named disconnect.
    writesNotKept_ = true;
    Apply(request);
    PullCableIfNamed();
  }
  return result;
}

void EmulatedMonitor::PullCableIfNamed() {
  const ControlExchange& named = faults_.disconnectAfter;
  const JournalEntry& last = journal_.back();
  const Direction direction = named.set ? Direction::kSet : Direction::kGet;
  // With nth 0 the named disconnect is off. Otherwise only exchanges matching the named page,
  // usage and direction advance namedExchangesSeen_, and the nth match unplugs the cable.
  if (named.nth == 0 || last.page != named.page || last.usage != named.usage ||
      last.direction != direction || ++namedExchangesSeen_ != named.nth) {
    return;
  }
  plugged_ = false;
  UpdatePresence();
}

void EmulatedMonitor::SetFaults(const FaultPlan& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // The count restarts, so nth counts from the moment the new plan is set.
  namedExchangesSeen_ = 0;
}

void EmulatedMonitor::SetStatusWord(std::uint32_t status) {
  std::lock_guard lock(mutex_);
  firmware_.SetStatusWord(status);
}

std::vector<JournalEntry> EmulatedMonitor::Journal() {
  std::lock_guard lock(mutex_);
  return journal_;
}

void EmulatedMonitor::ClearJournal() {
  std::lock_guard lock(mutex_);
  journal_.clear();
}

VersionWords EmulatedMonitor::RunningVersion() {
  std::lock_guard lock(mutex_);
  return firmware_.RunningVersion();
}

MonitorSettings EmulatedMonitor::Settings() {
  std::lock_guard lock(mutex_);
  return firmware_.Settings();
}

std::uint32_t EmulatedMonitor::Setting54() {
  std::lock_guard lock(mutex_);
  return firmware_.Setting54();
}

std::uint32_t EmulatedMonitor::Setting53() {
  std::lock_guard lock(mutex_);
  return firmware_.Setting53();
}

std::uint32_t EmulatedMonitor::Setting45() {
  std::lock_guard lock(mutex_);
  return firmware_.Setting45();
}

std::uint32_t EmulatedMonitor::IdentifyMark() {
  std::lock_guard lock(mutex_);
  return firmware_.IdentifyMark();
}

bool EmulatedMonitor::BlockModeFinished() {
  std::lock_guard lock(mutex_);
  return firmware_.BlockModeFinished();
}

std::vector<std::uint8_t> EmulatedMonitor::BlockFlash() {
  std::lock_guard lock(mutex_);
  // Returns a copy taken under the lock.
  return firmware_.Blocks().Flash();
}

std::vector<std::uint8_t> EmulatedMonitor::LoaderFlash(std::size_t target) {
  std::lock_guard lock(mutex_);
  // Any target above 1 reads flash 1.
  return firmware_.Loader().Flash(std::min<std::size_t>(target, 1));
}

}  // namespace lf::sim
