/*
 * Tests the dialog that waits for an updated monitor to come back, driven against an emulated HID
 * bus that each test installs as the process-wide bus. The owner reports a fixed model and serial
 * for the monitor to wait for. Beeps go to an injected counter, and the beep timer is driven by
 * sending timer events straight to the dialog, so no real time passes. Bus events reach the dialog
 * either through DispatchEvents or through the Qt event loop, which Closes spins while it waits.
 * The tests cover the beep and cancel count, which devices end the dialog, and the close and
 * cursor behaviour while it is open.
 */
#include "dialogs/reboot_dlg.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QTimerEvent>
#include <QWidget>

#include "discovery/device_list.h"
#include "platform/clock.h"
#include "platform/hid/hid_bus.h"
#include "sim/emulated_bus.h"
#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

// The main window's part: the identity of the monitor that was updated.
class IdentityOwner : public QWidget, public SelectedMonitorSource {
 public:
  std::string SelectedModelName() override { return "KT304A"; }
  std::string SelectedSerialNumber() override { return "20260001"; }
};

class RebootDlgTest : public ::testing::Test {
 protected:
  // The emulated bus serves all HID calls during the test; the destructor removes every device
  // with all flag bits set and uninstalls the bus, so the next test starts empty.
  RebootDlgTest() { hid::InstallHidBus(&bus_); }
  ~RebootDlgTest() override {
    RemoveDevices(0xFFFFFFFF);
    hid::InstallHidBus(nullptr);
  }
  void SetUp() override {
    SetTextLanguage(TextLanguage::kEnglish);
    // Each beep increments beeps_ instead of sounding, so tests can count beeps.
    dialog_.SetBeepFunction([this] { ++beeps_; });
  }
  void TearDown() override { ClearTextLanguage(); }

  // Acts as if the timer with this ID fired, without waiting for it.
  void Tick(int timerId) {
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(&dialog_, &event);
  }

  // The waiting bus events reach the dialog through the GUI event loop.
  bool Closes() {
    // Spins the event loop for up to two seconds until the dialog hides.
    return QTest::qWaitFor([this] { return !dialog_.isVisible(); }, 2000);
  }

  ScopedVirtualClock clock_;
  sim::EmulatedBus bus_;
  IdentityOwner owner_;
  // Declared after owner_ so the owner exists when the dialog is built; members are destroyed in
  // reverse order, so the dialog goes first.
  CRebootDlg dialog_{&owner_};
  int beeps_ = 0;
};

TEST_F(RebootDlgTest, BeepsAtOnceAndEveryTickThenCancelsAfter120) {
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_EQ(dialog_.Control<QLabel>(1042)->text().toStdString(), LoadText(451));
  EXPECT_EQ(dialog_.Control<QLabel>(1044)->text().toStdString(), LoadText(360));
  // Opening beeps once before any tick while BeepCount stays 0, so the count follows ticks, not
  // beeps.
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(dialog_.BeepCount(), 0);
  const int timer = dialog_.BeepTimerId();
  ASSERT_GT(timer, 0);

  Tick(timer + 1000);  // another timer's tick is not the beep timer's
  EXPECT_EQ(beeps_, 1);
  for (int i = 1; i <= 120; ++i)
    Tick(timer);
  // 1 beep on opening plus 120 ticked beeps gives 121.
  EXPECT_EQ(beeps_, 121);
  EXPECT_EQ(dialog_.BeepCount(), 120);
  EXPECT_TRUE(dialog_.isVisible());

  // The 121st tick gives no beep and ends the dialog with Cancel.
  Tick(timer);
  EXPECT_EQ(beeps_, 121);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdCancel);
  Tick(timer);
  EXPECT_EQ(beeps_, 121) << "the timer has stopped";
}

TEST_F(RebootDlgTest, EndsWithOkOnlyWhenTheSameMonitorComesBack) {
  auto updated = bus_.AddMonitor();  // model KT304A, serial 20260001
  bus_.DispatchEvents();
  ASSERT_TRUE(dialog_.OpenModal());

  updated->Unplug();  // a removal
  bus_.DispatchEvents();
  EXPECT_TRUE(dialog_.isVisible());

  sim::MonitorConfig sameModel;
  sameModel.serial = "20260002";
  bus_.AddMonitor(sameModel);  // a maker monitor, but another one
  bus_.AddNonMakerDevice();
  bus_.DispatchEvents();
  EXPECT_TRUE(dialog_.isVisible());

  // No DispatchEvents here: the arrival has to come through the event loop that Closes spins.
  updated->Plug();
  EXPECT_TRUE(Closes());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdOk);

  // The dialog no longer listens once it has ended.
  updated->Unplug();
  updated->Plug();
  bus_.DispatchEvents();
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdOk);
}

TEST_F(RebootDlgTest, CannotBeClosedAndShowsTheWaitCursorWhileOpen) {
  auto updated = bus_.AddMonitor();
  // Powered off before opening, so the dialog has to stay open until PowerOn.
  updated->PowerOff();
  bus_.DispatchEvents();
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowCloseButtonHint);
  // close() returns false: the dialog refuses to close while it waits.
  EXPECT_FALSE(dialog_.close());
  EXPECT_TRUE(dialog_.isVisible());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(dialog_.Control(1043)->cursor().shape(), Qt::WaitCursor);

  updated->PowerOn();
  EXPECT_TRUE(Closes());
  // Ending the dialog pops the override cursor, so none is left.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lf
