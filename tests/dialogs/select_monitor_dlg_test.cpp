// The monitor selection against emulated monitors on the emulated bus, in virtual time,
// driven through its controls.
#include "dialogs/select_monitor_dlg.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "tests/dialogs/qt_test_env.h"
#include "tests/discovery/discovery_fixture.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

// The main window's part: the selected monitor and the messages for result codes.
class Owner : public QWidget, public MonitorSelectionOwner {
 public:
  // The dialog fills in this identity on OK; tests read it back to see what was chosen.
  MonitorIdentity& SelectedMonitor() override { return identity; }
  // Records each result code the dialog asks the owner to show, in order, and answers 1.
  int ShowResultMessage(ResultCode code) override {
    codes.push_back(code);
    return 1;
  }

  MonitorIdentity identity;
  std::vector<ResultCode> codes;
};

// The dialog's own message boxes are modal: each is read and answered with OK as soon as it
// shows.
class MessageBoxes {
 public:
  // What a test checks about one answered box: title, text, icon, and whether the given window is
  // its parent.
  struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon;
    bool ownedByTheWindow;
  };

  // The 5 ms timer also fires inside the dialog's modal loop, so a box opened during DoModal is
  // answered and the modal call can return.
  explicit MessageBoxes(const QWidget* window) : window_(window) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { AnswerOpenBoxes(); });
    timer_.start(5);
  }

  // Boxes in the order they were answered; tests expect it to stay empty when the dialog shows no
  // message of its own.
  std::vector<Box> shown;

 private:
  void AnswerOpenBoxes() {
    // A message box is a separate top-level window, so every top-level widget is checked; hidden
    // ones are skipped, so a box is recorded only while it is on screen.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(widget);
      if (box == nullptr || !box->isVisible())
        continue;
      shown.push_back({box->windowTitle(), box->text(), box->icon(), box->parent() == window_});
      // Answering with OK ends the box's own modal loop.
      box->button(QMessageBox::Ok)->click();
    }
  }

  const QWidget* window_;
  QTimer timer_;
};

// The identification mark as the monitor was last told: never, off, or on.
enum class Mark { kUntouched, kOff, kOn };

// Maps the last value written to the mark: 0 means never written, 0x8000 off, and any other value
// on.
Mark MarkOf(sim::EmulatedMonitor& monitor) {
  switch (monitor.IdentifyMark()) {
    case 0:
      return Mark::kUntouched;
    case 0x8000:
      return Mark::kOff;
    default:
      return Mark::kOn;
  }
}

// A default monitor config with only the serial changed.
sim::MonitorConfig Serial(const char* serial) {
  sim::MonitorConfig config;
  config.serial = serial;
  return config;
}

// The row text the list shows for a default-model monitor with this serial; the fields are
// separated by two spaces.
std::string Row(const char* serial) {
  return std::string("Name:KT304A  S/N:") + serial;
}

class SelectMonitorDlgTest : public lf::testing::DiscoveryTest {
 protected:
  // English texts, so labels and buttons can be compared with English literals.
  void SetUp() override { SetTextLanguage(TextLanguage::kEnglish); }
  void TearDown() override { ClearTextLanguage(); }

  QComboBox* List() { return dialog_->Control<QComboBox>(CSelectMonitorUserDlg::kIdMonitorList); }
  QPushButton* OkButton() {
    return dialog_->Control<QPushButton>(CSelectMonitorUserDlg::kIdOkButton);
  }
  std::string Label() {
    return dialog_->Control<QLabel>(CSelectMonitorUserDlg::kIdLabel)->text().toStdString();
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < List()->count(); ++i)
      rows.push_back(List()->itemText(i).toStdString());
    return rows;
  }

  // The serial number of the monitor the owner was given; empty when it has none.
  std::string ChosenSerial() {
    // Reads the identity back from the device object itself; with no device, or when the read
    // fails, the result is empty.
    MonitorEntry entry;
    if (owner_.identity.device() == nullptr || !ReadMonitorEntry(owner_.identity.device(), &entry))
      return {};
    return entry.serial;
  }

  // Whether the device the owner was given is an object of the connected-device list.
  bool ChosenDeviceIsListed() {
    CHidWin* device = nullptr;
    // Walks devices of all classes by index until GetDevice stops returning kResultOk; it compares
    // pointers, so only the listed object itself counts.
    for (std::size_t i = 0; GetDevice(kClassAll, i, &device) == kResultOk; ++i) {
      if (device == owner_.identity.device())
        return true;
    }
    return false;
  }

  Owner owner_;
  // Built before dialog_, so its timer is already running when the dialog opens; the owner is the
  // window the dialog's boxes must be parented to.
  MessageBoxes boxes_{&owner_};
  std::unique_ptr<CSelectMonitorUserDlg> dialog_ = std::make_unique<CSelectMonitorUserDlg>(&owner_);
};

TEST_F(SelectMonitorDlgTest, ListsTwoMonitorsInOrderAndTheMarkFollowsTheSelectedRow) {
  auto first = bus_.AddMonitor(Serial("20260001"));
  auto second = bus_.AddMonitor(Serial("20260002"));
  ASSERT_TRUE(dialog_->OpenModal());
  ASSERT_TRUE(dialog_->isVisible());
  EXPECT_EQ(Rows(), (std::vector<std::string>{Row("20260001"), Row("20260002")}));
  EXPECT_EQ(List()->currentIndex(), 0);
  EXPECT_EQ(Label(), "Select monitor");
  EXPECT_TRUE(OkButton()->isEnabled());
  EXPECT_EQ(OkButton()->text(), "OK");
  EXPECT_EQ(dialog_->Control<QPushButton>(CSelectMonitorUserDlg::kIdCancelButton)->text(),
            "Cancel");
  // The first row is selected on opening, so its monitor's mark is on and the other monitor's mark
  // is explicitly off rather than untouched.
  EXPECT_EQ(MarkOf(*first), Mark::kOn);
  EXPECT_EQ(MarkOf(*second), Mark::kOff);

  // Moving the selection moves the mark: the old monitor goes off and the new one comes on.
  QTest::keyClick(List(), Qt::Key_Down);
  EXPECT_EQ(List()->currentIndex(), 1);
  EXPECT_EQ(MarkOf(*first), Mark::kOff);
  EXPECT_EQ(MarkOf(*second), Mark::kOn);

  test::Click(OkButton());
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(dialog_->result(), CTemplateDialog::kIdOk);
  EXPECT_EQ(ChosenSerial(), "20260002");
  EXPECT_EQ(MarkOf(*second), Mark::kOff) << "the chosen monitor's mark goes out with the dialog";
  EXPECT_TRUE(owner_.codes.empty());
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(SelectMonitorDlgTest, ListsOnlyMonitorsThatMayBeUpdated) {
  sim::MonitorConfig unsupported = Serial("20269999");
  // A model the dialog does not list.
  unsupported.model = "XQ100";
  bus_.AddMonitor(unsupported);
  sim::MonitorConfig product6WithoutMarker = Serial("20268888");
  product6WithoutMarker.normalProductId = kProductWithMarker;
  bus_.AddMonitor(product6WithoutMarker);
  bus_.AddNonMakerDevice();
  bus_.AddMonitor(Serial("20260003"));
  ASSERT_TRUE(dialog_->OpenModal());
  // Of the four devices only the last is a listable monitor, so one row is expected.
  EXPECT_EQ(Rows(), std::vector<std::string>{Row("20260003")});
}

TEST_F(SelectMonitorDlgTest, FollowsTheOnlyMonitorLeavingAndComingBack) {
  auto monitor = bus_.AddMonitor();
  ASSERT_TRUE(dialog_->OpenModal());
  ASSERT_EQ(Rows().size(), 1u);

  // The removal is dispatched directly: the list empties, the label changes and OK is disabled.
  monitor->Unplug();
  bus_.DispatchEvents();
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(Label(), "Connect target monitor");
  EXPECT_FALSE(OkButton()->isEnabled());
  QTest::keyClick(dialog_.get(), Qt::Key_Return);
  EXPECT_TRUE(dialog_->isVisible()) << "Enter does nothing while there is nothing to choose";

  // This time the arrival reaches the dialog through the GUI event loop.
  monitor->Plug();
  // Waits up to two seconds for the event loop to deliver the arrival and rebuild the list.
  EXPECT_TRUE(QTest::qWaitFor([this] { return List()->count() == 1; }, 2000));
  EXPECT_EQ(Label(), "Select monitor");
  EXPECT_TRUE(OkButton()->isEnabled());
  // The only row is selected again, so its mark comes back on.
  EXPECT_EQ(MarkOf(*monitor), Mark::kOn);

  QTest::keyClick(dialog_.get(), Qt::Key_Return);
  EXPECT_EQ(dialog_->result(), CTemplateDialog::kIdOk);
  EXPECT_EQ(ChosenSerial(), "20260001");
}

// With no monitor found, a line under the label says what to check; the list and the
// buttons make room for it inside the dialog, and take their places again once a monitor is
// found.
TEST_F(SelectMonitorDlgTest, NoMonitorAddsWhatToCheckUnderTheLabel) {
  ASSERT_TRUE(dialog_->OpenModal());
  ASSERT_TRUE(Rows().empty());
  // The hint is found among the dialog's labels by comparing texts.
  const QString hintText = QString::fromStdString(LoadText(1203));
  const QLabel* hint = nullptr;
  for (const QLabel* label : dialog_->findChildren<QLabel*>()) {
    if (label->text() == hintText) {
      hint = label;
    }
  }
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  const QWidget* label = dialog_->Control(CSelectMonitorUserDlg::kIdLabel);
  EXPECT_GE(hint->geometry().top(), label->geometry().bottom());
  EXPECT_LE(hint->geometry().bottom(), List()->geometry().top());
  for (const QWidget* control :
       {static_cast<const QWidget*>(List()), static_cast<const QWidget*>(OkButton())}) {
    EXPECT_TRUE(dialog_->rect().contains(control->geometry())) << "inside the dialog";
  }
  // Positions with the hint shown, to compare once it hides.
  const int listWithHint = List()->y();
  const int heightWithHint = dialog_->height();

  auto monitor = bus_.AddMonitor();
  bus_.DispatchEvents();
  ASSERT_EQ(Rows().size(), 1u);
  EXPECT_FALSE(hint->isVisible());
  // Hiding the hint moves the list up, and shrinks the dialog, by exactly the hint's height.
  EXPECT_EQ(listWithHint - List()->y(), hint->height());
  EXPECT_EQ(heightWithHint - dialog_->height(), hint->height());
  // Ended directly because this test is only about layout.
  dialog_->EndDialog(CTemplateDialog::kIdCancel);
}

TEST_F(SelectMonitorDlgTest, DeviceChangesOfOtherVendorsLeaveTheListAlone) {
  auto monitor = bus_.AddMonitor();
  ASSERT_TRUE(dialog_->OpenModal());
  ASSERT_EQ(Rows().size(), 1u);
  bus_.DispatchEvents();  // the monitor's own arrival
  // Cleared so that any later exchange with the monitor shows up in the journal.
  monitor->ClearJournal();

  auto other = bus_.AddNonMakerDevice();
  bus_.DispatchEvents();
  other->Unplug();
  bus_.DispatchEvents();
  EXPECT_EQ(Rows(), std::vector<std::string>{Row("20260001")});
  EXPECT_TRUE(monitor->Journal().empty()) << "a rebuild would have read the identity again";
}

TEST_F(SelectMonitorDlgTest, EveryWayOfEndingSwitchesTheMarkOff) {
  struct Case {
    const char* name;
    std::function<void(CSelectMonitorUserDlg&)> act;
    int result;
  };
  const Case cases[] = {
      {"OK button",
       [](CSelectMonitorUserDlg& d) {
         test::Click(d.Control<QPushButton>(CSelectMonitorUserDlg::kIdOkButton));
       },
       CTemplateDialog::kIdOk},
      {"Enter", [](CSelectMonitorUserDlg& d) { QTest::keyClick(&d, Qt::Key_Enter); },
       CTemplateDialog::kIdOk},
      {"Cancel button",
       [](CSelectMonitorUserDlg& d) {
         test::Click(d.Control<QPushButton>(CSelectMonitorUserDlg::kIdCancelButton));
       },
       CTemplateDialog::kIdCancel},
      {"Escape", [](CSelectMonitorUserDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
       CTemplateDialog::kIdCancel},
      {"close box", [](CSelectMonitorUserDlg& d) { d.close(); }, CTemplateDialog::kIdCancel},
  };
  auto monitor = bus_.AddMonitor();
  for (const Case& c : cases) {
    // Clears the device from the previous case so the last check sees only this run.
    owner_.identity.SetDevice(nullptr);
    ASSERT_TRUE(dialog_->OpenModal()) << c.name;
    ASSERT_EQ(MarkOf(*monitor), Mark::kOn) << c.name;
    c.act(*dialog_);
    EXPECT_FALSE(dialog_->isVisible()) << c.name;
    EXPECT_EQ(dialog_->result(), c.result) << c.name;
    EXPECT_EQ(MarkOf(*monitor), Mark::kOff) << c.name;
    // The dialog drops its entries whatever way it ends.
    EXPECT_TRUE(dialog_->Entries().empty()) << c.name;
    // Only an ending with OK hands a device to the owner.
    EXPECT_EQ(owner_.identity.device() != nullptr, c.result == CTemplateDialog::kIdOk) << c.name;
  }
}

// OK means that the owner has its monitor: a listed monitor that left before OK is not handed
// over, and the list shows the monitors that are there now.
TEST_F(SelectMonitorDlgTest, OkOnAMonitorThatLeftListsAfreshInsteadOfEnding) {
  auto first = bus_.AddMonitor(Serial("20260001"));
  bus_.AddMonitor(Serial("20260002"));
  ASSERT_TRUE(dialog_->OpenModal());
  first->Unplug();  // its removal has not reached the dialog yet

  // The chosen monitor is gone at OK, so nothing is handed over, the dialog stays open and its
  // list is rebuilt.
  test::Click(OkButton());
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_EQ(owner_.identity.device(), nullptr);
  EXPECT_EQ(Rows(), std::vector<std::string>{Row("20260002")});

  // The second OK takes the row that remains.
  test::Click(OkButton());
  EXPECT_EQ(dialog_->result(), CTemplateDialog::kIdOk);
  EXPECT_EQ(ChosenSerial(), "20260002");
}

// A known monitor (serial 20260002) drops out of the list's refresh that counts the
// monitors in update mode: the object the search matched before is deleted with it and must
// not be handed out.
TEST_F(SelectMonitorDlgTest, KnownMonitorDroppingWhileTheListIsRefreshedIsNotHandedOut) {
  auto monitor = bus_.AddMonitor(Serial("20260002"));
  sim::FaultPlan drop;
  drop.disconnectAtExchange = 2;  // 1 is the identity read of the search
  monitor->SetFaults(drop);
  owner_.identity.SetModelName("KT304A");
  owner_.identity.SetSerialNumber("20260002");

  // With a model and serial known, the search runs while the dialog opens, and DoModal returns
  // without showing it.
  EXPECT_EQ(dialog_->DoModal(), CTemplateDialog::kIdCancel);
  EXPECT_EQ(owner_.identity.device(), nullptr);
  EXPECT_EQ(owner_.codes, std::vector<ResultCode>{kErrMonitorNotFound});

  // The drop came where it was meant to: after the search had matched the monitor.
  const std::vector<sim::JournalEntry> journal = monitor->Journal();
  ASSERT_GE(journal.size(), 2u);
  // The first exchange succeeds; the second meets the planned disconnect.
  EXPECT_EQ(journal[0].usage, 0x35);
  EXPECT_EQ(journal[0].result, hid::TransferResult::kOk);
  EXPECT_EQ(journal[1].result, hid::TransferResult::kNotConnected);
}

// With a known monitor or the update-mode interface asked for, the dialog settles the choice
// while it opens and is never shown.
enum class Connected { kOther, kKnown, kLoader6, kLoader14, kLoaderAsNormal };
// What the owner should hold after the search: nothing, the known monitor, or a monitor in update
// mode.
enum class Chosen { kNone, kKnown, kLoader };

struct SearchCase {
  const char* name;
  // Passed to SetKind; the cases use 0 to search for the known monitor and 1 to ask for a monitor
  // in update mode.
  int kind;
  bool known;  // the owner knows model KT304A and serial 20260002
  // Devices connected in this order before the dialog opens.
  std::vector<Connected> monitors;
  // The value DoModal must return.
  int result;
  // Codes the owner must be asked to show, in order.
  std::vector<ResultCode> codes;
  int ownText;  // the text of a message box of the dialog's own, 0 for none
  Chosen chosen;
};

// Each case connects devices, sets the owner's identity and runs DoModal, which must end without
// showing the dialog.
class SelectMonitorSearchTest : public SelectMonitorDlgTest,
                                public ::testing::WithParamInterface<SearchCase> {
 protected:
  // Other and known are normal monitors that differ only in serial; each loader kind is a third
  // monitor switched into update mode and presented under the given identity.
  void Connect(Connected what) {
    switch (what) {
      case Connected::kOther:
        bus_.AddMonitor(Serial("20260001"));
        return;
      case Connected::kKnown:
        bus_.AddMonitor(Serial("20260002"));
        return;
      case Connected::kLoader6:
        return ConnectLoader(sim::UpdatePresentation::kProduct6);
      case Connected::kLoader14:
        return ConnectLoader(sim::UpdatePresentation::kProduct14);
      case Connected::kLoaderAsNormal:
        return ConnectLoader(sim::UpdatePresentation::kProduct2Version40000);
    }
  }

  void ConnectLoader(sim::UpdatePresentation shown) {
    sim::MonitorConfig config = Serial("20267777");
    config.updatePresentation = shown;
    SwitchToUpdateMode(*bus_.AddMonitor(config));
  }

  // A loader counts if its product ID is not the normal one, or if it is the normal one with the
  // update-mode version number, which covers all three loader presentations.
  bool IsChosen(Chosen chosen) {
    CHidDevice* device = owner_.identity.device();
    switch (chosen) {
      case Chosen::kNone:
        return device == nullptr;
      case Chosen::kKnown:
        return ChosenSerial() == "20260002";
      case Chosen::kLoader:
        return device != nullptr && (device->GetProductId() != kProductNormal ||
                                     device->GetVersionNumber() == kUpdateModeVersionNumber);
    }
    return false;
  }
};

TEST_P(SelectMonitorSearchTest, EndsWhileOpening) {
  const SearchCase& c = GetParam();
  for (Connected what : c.monitors)
    Connect(what);
  owner_.identity.SetKind(c.kind);
  if (c.known) {
    owner_.identity.SetModelName("KT304A");
    owner_.identity.SetSerialNumber("20260002");
  }

  EXPECT_EQ(dialog_->DoModal(), c.result);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(owner_.codes, c.codes);
  // A box of the dialog's own appears only when ownText is set; its text, title, critical icon and
  // parent are then checked.
  ASSERT_EQ(boxes_.shown.size(), c.ownText != 0 ? 1u : 0u);
  if (c.ownText != 0) {
    EXPECT_EQ(boxes_.shown[0].text.toStdString(), LoadText(static_cast<std::uint16_t>(c.ownText)));
    EXPECT_EQ(boxes_.shown[0].title, "Lumaflash");
    EXPECT_EQ(boxes_.shown[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes_.shown[0].ownedByTheWindow);
  }
  EXPECT_TRUE(IsChosen(c.chosen));
  if (c.chosen != Chosen::kNone) {
    // Any chosen device must be the very object in the connected-device list.
    EXPECT_TRUE(ChosenDeviceIsListed());
  }
}

using enum Connected;
// A search fails with several-monitors when the known monitor shares the bus with a loader, or
// when two loaders are present; with nothing known and a loader present, the dialog shows its own
// error box instead of reporting a code.
const SearchCase kSearchCases[] = {
    {"KnownMonitorAmongOthers",
     0,
     true,
     {kOther, kKnown},
     CTemplateDialog::kIdOk,
     {},
     0,
     Chosen::kKnown},
    {"KnownMonitorNotConnected",
     0,
     true,
     {kOther},
     CTemplateDialog::kIdCancel,
     {kErrMonitorNotFound},
     0,
     Chosen::kNone},
    {"KnownMonitorWhileAnotherRunsItsLoader",
     0,
     true,
     {kKnown, kLoader6},
     CTemplateDialog::kIdCancel,
     {kErrSeveralMonitors},
     0,
     Chosen::kNone},
    {"LoaderAsProduct6",
     1,
     true,
     {kOther, kLoader6},
     CTemplateDialog::kIdOk,
     {},
     0,
     Chosen::kLoader},
    {"LoaderAsProduct14", 1, false, {kLoader14}, CTemplateDialog::kIdOk, {}, 0, Chosen::kLoader},
    {"LoaderAsNormalProductWithVersion40000",
     1,
     true,
     {kOther, kLoaderAsNormal},
     CTemplateDialog::kIdOk,
     {},
     0,
     Chosen::kLoader},
    {"NoLoader",
     1,
     true,
     {kOther},
     CTemplateDialog::kIdCancel,
     {kErrMonitorNotFound},
     0,
     Chosen::kNone},
    {"TwoLoaders",
     1,
     true,
     {kLoader6, kLoader14},
     CTemplateDialog::kIdCancel,
     {kErrSeveralMonitors},
     0,
     Chosen::kNone},
    {"NothingKnownButAMonitorRunsItsLoader",
     0,
     false,
     {kOther, kLoader6},
     CTemplateDialog::kIdCancel,
     {},
     600,
     Chosen::kNone},
};

// Each instance is named after its case, so the names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Searches, SelectMonitorSearchTest, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace lf
