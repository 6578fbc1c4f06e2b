#include "dialogs/select_monitor_dlg.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include "dialogs/window_placement.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "protocol/monitor_control.h"
#include "text/text_catalogue.h"

namespace lf {

namespace {

constexpr std::uint16_t kTextConnectMonitor = 250;
constexpr std::uint16_t kTextSelectMonitor = 251;
constexpr std::uint16_t kTextOk = 252;
constexpr std::uint16_t kTextCancel = 253;
constexpr std::uint16_t kTextUpdateModeWithoutRecord = 600;
constexpr std::uint16_t kTextCommunicationError = 650;
constexpr std::uint16_t kTextWhatToCheck = 1203;

QString RowText(const MonitorEntry& entry) {
  return QString::fromUtf8("Name:" + entry.model + "  S/N:" + entry.serial);
}

}  // namespace

CSelectMonitorUserDlg::CSelectMonitorUserDlg(QWidget* parent)
    : CTemplateDialog(kTemplateId, parent) {}

CSelectMonitorUserDlg::~CSelectMonitorUserDlg() {
  StopListening();
}

void CSelectMonitorUserDlg::OnInitDialog() {
  owner_ = dynamic_cast<MonitorSelectionOwner*>(parentWidget());
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(PlaceOneThirdDown(screen->availableGeometry(), frameGeometry().size()));

  registered_ = RegisterHidArrivalNotification(this) == kResultOk;
  if (registered_) {
    if (pump_ == nullptr || !pump_->WatchesCurrentBus())
      pump_ = std::make_unique<HidBusEventPump>();
    pump_->SetActive(true);
  }

  SetControlText(kIdOkButton, LoadText(kTextOk));
  SetControlText(kIdCancelButton, LoadText(kTextCancel));
  auto* ok = Control<QPushButton>(kIdOkButton);
  ok->setDefault(true);  // Enter presses OK, and does nothing while OK is disabled
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(Control<QPushButton>(kIdCancelButton), &QPushButton::clicked, this,
          [this] { OnCancel(); });
  auto* list = Control<QComboBox>(kIdMonitorList);
  Control<QLabel>(kIdLabel)->setBuddy(list);  // screen readers name the list by the label
  connect(list, &QComboBox::currentIndexChanged, this, [this] { ShowSelection(); });

  fixed_ = false;
  chosen_ = false;
  whatToCheck_ = nullptr;  // the controls are the template's afresh
  whatToCheckShift_ = 0;
  matchedDevice_ = nullptr;
  updateModeDevice_ = nullptr;
  int kind = 0;
  std::string model;
  std::string serial;
  if (owner_ != nullptr) {
    MonitorIdentity& monitor = owner_->SelectedMonitor();
    kind = monitor.kind();
    serial = monitor.GetSerialNumber();
    model = monitor.GetModelName();
  }
  switch (Rebuild(kind, model, serial)) {
    case kSearchCancel:
      OnCancel();
      break;
    case kSearchOk:
      OnOK();
      break;
    default:
      FillList();
      break;
  }
}

void CSelectMonitorUserDlg::OnEndDialog() {
  StopListening();
  entries_.clear();
}

// Called also from inside a device change the pump delivered, so the pump is only paused.
void CSelectMonitorUserDlg::StopListening() {
  if (registered_)
    UnregisterHidArrivalNotification(this);
  registered_ = false;
  if (pump_ != nullptr)
    pump_->SetActive(false);
}

int CSelectMonitorUserDlg::Rebuild(int kind, const std::string& model, const std::string& serial) {
  rebuilding_ = true;
  entries_.clear();
  // Every device is opened afresh; what the last search found is deleted with the rest.
  matchedDevice_ = nullptr;
  updateModeDevice_ = nullptr;
  RemoveDevices(kClassAll);
  mode_ = kind;
  int result = kSearchCancel;
  if (kind == MonitorIdentity::kKindUpdateMode)
    result = SearchUpdateModeMonitor();
  else if (!model.empty() && !serial.empty())
    result = SearchKnownMonitor(model, serial);
  else
    result = ListMonitors();
  rebuilding_ = false;
  return result;
}

// The one monitor running its loader: an update-mode interface, or a normal-product
// interface with the update-mode version number (the last one listed).
int CSelectMonitorUserDlg::SearchUpdateModeMonitor() {
  fixed_ = true;
  const std::size_t count = CountUpdateModeDevices();
  if (count != 1) {
    Report(count == 0 ? kErrMonitorNotFound : kErrSeveralMonitors);
    return kSearchCancel;
  }
  const std::size_t normal = RefreshDevices();
  CHidWin* device = nullptr;
  for (std::size_t i = 0; i < normal && GetDevice(kClassNormal, i, &device) == kResultOk; ++i) {
    if (device->GetVersionNumber() == kUpdateModeVersionNumber)
      updateModeDevice_ = device;
  }
  if (updateModeDevice_ == nullptr && GetDevice(kClassUpdateMode, 0, &device) == kResultOk)
    updateModeDevice_ = device;
  if (updateModeDevice_ != nullptr)
    return kSearchOk;
  ShowError(kTextCommunicationError);
  return kSearchCancel;
}

// The monitor of an interrupted update, by model and serial number, while no monitor runs
// its loader.
int CSelectMonitorUserDlg::SearchKnownMonitor(const std::string& model, const std::string& serial) {
  fixed_ = true;
  if (FindConnectedMonitor(model, serial) == nullptr) {
    Report(kErrMonitorNotFound);
    return kSearchCancel;
  }
  if (CountUpdateModeDevices() >= 1) {
    Report(kErrSeveralMonitors);
    return kSearchCancel;
  }
  // Counting brought the list in line with the bus, which deletes the object of a monitor
  // whose connection dropped even for a moment: the monitor is looked up again.
  matchedDevice_ = FindConnectedMonitor(model, serial);
  if (matchedDevice_ == nullptr) {
    Report(kErrMonitorNotFound);
    return kSearchCancel;
  }
  return kSearchOk;
}

// Every connected monitor that may be updated, while none runs its loader.
int CSelectMonitorUserDlg::ListMonitors() {
  AddDevices(kClassNormal);
  if (CountUpdateModeDevices() > 0) {
    ShowError(kTextUpdateModeWithoutRecord);
    return kSearchCancel;
  }
  // Counting brought the list in line with the bus: the devices are taken as it is now.
  CHidWin* device = nullptr;
  for (std::size_t i = 0; GetDevice(kClassNormal, i, &device) == kResultOk; ++i) {
    if (CheckMonitorSupported(device) != kResultOk)
      continue;
    MonitorEntry entry;
    entry.device = device;
    ReadMonitorEntry(device, &entry);
    entries_.push_back(std::move(entry));
  }
  return kSearchList;
}

void CSelectMonitorUserDlg::FillList() {
  auto* list = Control<QComboBox>(kIdMonitorList);
  auto* ok = Control<QPushButton>(kIdOkButton);
  {
    const QSignalBlocker quiet(list);
    list->clear();
    for (const MonitorEntry& entry : entries_)
      list->addItem(RowText(entry));
    if (!entries_.empty())
      list->setCurrentIndex(0);
  }
  ShowWhatToCheck(entries_.empty());
  if (entries_.empty()) {
    SetControlText(kIdLabel, LoadText(kTextConnectMonitor));
    ok->setEnabled(false);
    return;
  }
  SetControlText(kIdLabel, LoadText(kTextSelectMonitor));
  ok->setEnabled(true);
  ShowSelection();
}

// With no monitor found, a line under the label says what to check (the cable, the udev
// rule); the list and the buttons move down to make room, and back once a monitor is found.
void CSelectMonitorUserDlg::ShowWhatToCheck(bool show) {
  const QWidget* label = Control(kIdLabel);
  if (show && whatToCheck_ == nullptr) {
    auto* hint = new QLabel(QString::fromStdString(LoadText(kTextWhatToCheck)), this);
    hint->setWordWrap(true);
    hint->setFont(label->font());
    const int width = this->width() - 2 * label->x();
    hint->setGeometry(label->x(), label->geometry().bottom() + 1, width,
                      hint->heightForWidth(width));
    whatToCheck_ = hint;
  }
  const int shift = show && whatToCheck_ != nullptr ? whatToCheck_->height() : 0;
  const int delta = shift - whatToCheckShift_;
  if (delta != 0) {
    for (int id : {kIdMonitorList, kIdOkButton, kIdCancelButton}) {
      Control(id)->move(Control(id)->pos() + QPoint(0, delta));
    }
    setFixedSize(width(), height() + delta);
    whatToCheckShift_ = shift;
  }
  if (whatToCheck_ != nullptr) {
    whatToCheck_->setVisible(show);
  }
}

// The user sees which physical monitor the selected row is: its mark is on, every other
// listed monitor's off. A monitor that does not carry the command out is left as it is.
void CSelectMonitorUserDlg::ShowSelection() {
  const int selected = SelectedRow();
  for (std::size_t i = 0; i < entries_.size(); ++i)
    SetIdentifyMark(entries_[i].device, static_cast<int>(i) == selected);
}

int CSelectMonitorUserDlg::SelectedRow() const {
  const auto* list = Control<QComboBox>(kIdMonitorList);
  const int row = list != nullptr ? list->currentIndex() : -1;
  return row >= 0 && static_cast<std::size_t>(row) < entries_.size() ? row : -1;
}

void CSelectMonitorUserDlg::OnOK() {
  // A second press that arrives before the dialog has closed finds the list emptied: it
  // must not rebuild the list, which would delete the device just handed to the owner.
  if (chosen_) {
    return;
  }
  CHidWin* device = nullptr;
  if (mode_ == MonitorIdentity::kKindUpdateMode) {
    device = updateModeDevice_;
  } else {
    if (const int row = SelectedRow(); row >= 0) {
      device = entries_[static_cast<std::size_t>(row)].device;
      SetIdentifyMark(device, false);
    }
    if (matchedDevice_ != nullptr)
      device = matchedDevice_;
  }
  if (device != nullptr && CheckMonitorSupported(device) == kResultOk) {
    if (owner_ != nullptr)
      owner_->SelectedMonitor().SetDevice(device);
    chosen_ = true;
    entries_.clear();
    EndDialog(kIdOk);
    return;
  }
  // OK means that the owner has its monitor. A listed monitor that no longer answers has
  // most likely left: the list shows the monitors as they are now and the user chooses
  // again. A monitor found by itself that does not answer ends the selection.
  if (!fixed_) {
    Rebuild(0, {}, {});
    FillList();
    return;
  }
  ShowError(kTextCommunicationError);
  entries_.clear();
  EndDialog(kIdCancel);
}

void CSelectMonitorUserDlg::OnCancel() {
  if (const int row = SelectedRow(); row >= 0)
    SetIdentifyMark(entries_[static_cast<std::size_t>(row)].device, false);
  entries_.clear();
  EndDialog(kIdCancel);
}

void CSelectMonitorUserDlg::OnDeviceChange(std::uint32_t event,
                                           const DeviceInterfaceBroadcast& header) {
  // A search for a known monitor ignores changes; so does a rebuild that shows a message.
  if (fixed_ || rebuilding_)
    return;
  const int change = ClassifyDeviceChange(event, &header);
  if (change != kChangeArrival && change != kChangeRemoval)
    return;
  Rebuild(0, {}, {});
  FillList();
}

void CSelectMonitorUserDlg::Report(ResultCode code) {
  if (owner_ != nullptr)
    owner_->ShowResultMessage(code);
}

void CSelectMonitorUserDlg::ShowError(std::uint16_t textId) {
  QWidget* parent = parentWidget() != nullptr ? parentWidget() : this;
  QMessageBox box(QMessageBox::Critical, "Lumaflash", QString::fromUtf8(LoadText(textId)),
                  QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace lf
