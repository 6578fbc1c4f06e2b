/*
 * Waits for a power cycle: initialisation sets a wait cursor, registers for classified device
 * changes and starts a 30-second beep timer; a matching monitor arrival ends with OK, the beep
 * limit with Cancel, and ending unregisters and restores the cursor.
 */
#include "dialogs/reboot_dlg.h"

#include <QGuiApplication>
#include <QTimerEvent>

#include "dialogs/discovery_power_cycle_watch.h"
#include "text/text_catalogue.h"

namespace lf {

// The dialog owns a discovery watch and uses it unless SetPowerCycleWatch replaces the pointer.
CRebootDlg::CRebootDlg(QWidget* parent)
    : CTemplateDialog(kTemplateId, parent),
      discovery_(std::make_unique<DiscoveryPowerCycleWatch>()),
      watch_(discovery_.get()) {}

CRebootDlg::~CRebootDlg() {
  if (registered_ && watch_ != nullptr)
    watch_->UnregisterArrivalNotification();
  EndWaitCursor();
}

void CRebootDlg::OnInitDialog() {
  DisableClose();
  // The wait cursor shows for as long as the dialog does, over every window of the program.
  setCursor(Qt::WaitCursor);
  // The guard keeps a repeated initialisation from pushing a second override cursor, which the
  // single restore in EndWaitCursor would leave behind.
  if (!waitCursor_)
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  waitCursor_ = true;

  SetControlText(kIdComplete, LoadText(451));
  SetControlText(kIdStep1, LoadText(359));
  SetControlText(kIdStep2, LoadText(360));

  if (watch_ != nullptr && !registered_) {
    // Without notifications the dialog still beeps and times out, so the outcome is not
    // examined.
    registered_ = watch_->RegisterArrivalNotification(
                      [this](int change) { OnDeviceChange(change); }) == kResultOk;
  }
  beepCount_ = 0;
  Beep();
  timer_.start(kBeepPeriodMs, this);
}

void CRebootDlg::OnEndDialog() {
  timer_.stop();
  if (registered_ && watch_ != nullptr)
    watch_->UnregisterArrivalNotification();
  registered_ = false;
  EndWaitCursor();
}

void CRebootDlg::EndWaitCursor() {
  if (waitCursor_)
    QGuiApplication::restoreOverrideCursor();
  waitCursor_ = false;
}

void CRebootDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_.timerId() && timer_.isActive()) {
    // The first beep comes at initialisation and beepCount_ counts only the periodic ones, so with
    // a limit of 120 the dialog cancels on the 121st tick, about an hour in.
    if (beepCount_ >= kMaxPeriodicBeeps) {
      timer_.stop();
      EndDialog(kIdCancel);
    } else {
      Beep();
      ++beepCount_;
    }
  }
  CTemplateDialog::timerEvent(event);
}

void CRebootDlg::OnDeviceChange(int change) {
  if (change != kMonitorArrived || watch_ == nullptr || !isVisible())
    return;
  auto* owner = dynamic_cast<SelectedMonitorSource*>(parentWidget());
  if (owner == nullptr)
    return;
  if (watch_->FindMonitorByIdentity(owner->SelectedModelName(), owner->SelectedSerialNumber()) ==
      1) {
    EndDialog(kIdOk);
  }
}

}  // namespace lf
