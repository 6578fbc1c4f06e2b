// CRebootDlg: after a loader update, asks the user to power-cycle the monitor, beeps to
// call them, cannot be closed from its title bar, and ends with OK as soon as the same
// monitor (model and serial number) is back, or with Cancel after 120 periodic beeps.
#pragma once

#include <QBasicTimer>
#include <memory>

#include "dialogs/beep_caller.h"
#include "dialogs/power_cycle_watch.h"
#include "dialogs/template_dialog.h"

namespace lf {

class CRebootDlg : public CTemplateDialog, public BeepCaller {
 public:
  static constexpr int kTemplateId = 187;
  static constexpr int kIdComplete = 1042;
  static constexpr int kIdStep1 = 1043;
  static constexpr int kIdStep2 = 1044;
  static constexpr int kBeepPeriodMs = 30000;
  static constexpr int kMaxPeriodicBeeps = 120;

  // The owner is the parent widget; it names the monitor through SelectedMonitorSource.
  explicit CRebootDlg(QWidget* parent = nullptr);
  ~CRebootDlg() override;

  // Where device changes and the monitor search come from: monitor discovery on the
  // process-wide HID bus unless another watch is set; null leaves the dialog only beeping
  // and timing out.
  void SetPowerCycleWatch(PowerCycleWatch* watch) { watch_ = watch; }

  int BeepCount() const { return beepCount_; }
  int BeepTimerId() const { return timer_.timerId(); }

  // A device change, classified: an arrival of the updated monitor ends the dialog with OK.
  void OnDeviceChange(int change);

 protected:
  void OnInitDialog() override;
  void OnEndDialog() override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void EndWaitCursor();

  std::unique_ptr<PowerCycleWatch> discovery_;
  PowerCycleWatch* watch_ = nullptr;
  QBasicTimer timer_;
  int beepCount_ = 0;
  bool waitCursor_ = false;
  bool registered_ = false;
};

}  // namespace lf
