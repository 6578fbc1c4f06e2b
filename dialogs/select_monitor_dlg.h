// CSelectMonitorUserDlg: settles which connected monitor the update is for. With nothing
// known it lists the monitors that may be updated, lights the identification mark of the
// selected one and follows maker devices arriving and leaving; with a known model and serial
// number (an update to resume) it finds exactly that monitor, and with the update-mode
// interface asked for it finds the one monitor running its loader, ending at once in both.
#pragma once

#include <QLabel>
#include <memory>
#include <string>
#include <vector>

#include "base/result_codes.h"
#include "dialogs/hid_event_pump.h"
#include "dialogs/template_dialog.h"
#include "discovery/device_change.h"
#include "discovery/monitor_entry.h"
#include "discovery/monitor_identity.h"

namespace lf {

// What the selection needs from its owner (the main window): the selected monitor, whose
// kind, model and serial say what to look for and whose device the selection sets, and the
// window's messages for result codes.
class MonitorSelectionOwner {
 public:
  virtual MonitorIdentity& SelectedMonitor() = 0;
  virtual int ShowResultMessage(ResultCode code) = 0;

 protected:
  MonitorSelectionOwner() = default;
  MonitorSelectionOwner(const MonitorSelectionOwner&) = default;
  MonitorSelectionOwner& operator=(const MonitorSelectionOwner&) = default;
  ~MonitorSelectionOwner() = default;
};

class CSelectMonitorUserDlg : public CTemplateDialog, public HidChangeReceiver {
 public:
  static constexpr int kTemplateId = 142;
  static constexpr int kIdLabel = 1034;
  static constexpr int kIdMonitorList = 1016;
  static constexpr int kIdOkButton = 1017;
  static constexpr int kIdCancelButton = 1018;

  // What a search decided: end with Cancel, end with OK, or list the monitors.
  static constexpr int kSearchCancel = 0;
  static constexpr int kSearchOk = 1;
  static constexpr int kSearchList = 100;

  // The owner is the parent widget. The dialog ends with OK only once it has set the device
  // of the owner's selected monitor.
  explicit CSelectMonitorUserDlg(QWidget* parent = nullptr);
  ~CSelectMonitorUserDlg() override;

  // The rows of the list, in order.
  const std::vector<MonitorEntry>& Entries() const { return entries_; }

  // A device change from the HID bus: while the dialog lists, the arrival or removal of a
  // maker device lists the monitors afresh.
  void OnDeviceChange(std::uint32_t event, const DeviceInterfaceBroadcast& header) override;

  // The OK command (the OK button, Enter) and the cancel command (the Cancel button,
  // Escape, the close box).
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  void OnInitDialog() override;
  void OnEndDialog() override;

 private:
  int Rebuild(int kind, const std::string& model, const std::string& serial);
  int SearchUpdateModeMonitor();
  int SearchKnownMonitor(const std::string& model, const std::string& serial);
  int ListMonitors();
  void FillList();
  void ShowWhatToCheck(bool show);
  void ShowSelection();
  int SelectedRow() const;
  void OnOK();
  void OnCancel();
  void Report(ResultCode code);
  void ShowError(std::uint16_t textId);
  void StopListening();

  MonitorSelectionOwner* owner_ = nullptr;
  int mode_ = 0;
  bool fixed_ = false;
  bool chosen_ = false;  // OK handed a device to the owner; the dialog is closing
  bool rebuilding_ = false;
  std::vector<MonitorEntry> entries_;
  CHidWin* updateModeDevice_ = nullptr;  // not owned
  CHidWin* matchedDevice_ = nullptr;     // not owned
  std::unique_ptr<HidBusEventPump> pump_;
  bool registered_ = false;
  // The line under the label with no monitor found, and how far it moved the controls below.
  QLabel* whatToCheck_ = nullptr;  // a control of the dialog, made afresh with the others
  int whatToCheckShift_ = 0;
};

}  // namespace lf
