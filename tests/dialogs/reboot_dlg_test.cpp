#include "dialogs/reboot_dlg.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QTimerEvent>
#include <QWidget>
#include <set>
#include <utility>

#include "tests/dialogs/qt_test_env.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

// The main window's part: the identity of the monitor that was updated.
class IdentityOwner : public QWidget, public SelectedMonitorSource {
 public:
  std::string SelectedModelName() override { return "LF2730"; }
  std::string SelectedSerialNumber() override { return "12345678"; }
};

// The connected monitors, by model and serial, and the notifications discovery sends.
class MonitorsOnTheBus : public PowerCycleWatch {
 public:
  ResultCode RegisterArrivalNotification(std::function<void(int)> onChange) override {
    onChange_ = std::move(onChange);
    return kResultOk;
  }
  void UnregisterArrivalNotification() override { onChange_ = nullptr; }
  int FindMonitorByIdentity(const std::string& model, const std::string& serial) override {
    ++searches;
    return connected.count({model, serial}) != 0 ? 1 : 0;
  }
  bool Registered() const { return static_cast<bool>(onChange_); }
  void Send(int change) {
    if (onChange_)
      onChange_(change);
  }

  std::set<std::pair<std::string, std::string>> connected;
  int searches = 0;

 private:
  std::function<void(int)> onChange_;
};

class RebootDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextLanguage(TextLanguage::kEnglish);
    dialog_.SetBeepFunction([this] { ++beeps_; });
    dialog_.SetPowerCycleWatch(&bus_);
  }
  void TearDown() override { ClearTextLanguage(); }

  void Tick(int timerId) {
    QTimerEvent event(timerId);
    QCoreApplication::sendEvent(&dialog_, &event);
  }

  IdentityOwner owner_;
  MonitorsOnTheBus bus_;
  CRebootDlg dialog_{&owner_};
  int beeps_ = 0;
};

TEST_F(RebootDlgTest, BeepsAtOnceAndEveryTickThenCancelsAfter120) {
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_EQ(dialog_.Control<QLabel>(1042)->text().toStdString(), LoadText(451));
  EXPECT_EQ(dialog_.Control<QLabel>(1044)->text().toStdString(), LoadText(360));
  EXPECT_EQ(beeps_, 1);
  EXPECT_EQ(dialog_.BeepCount(), 0);
  const int timer = dialog_.BeepTimerId();
  ASSERT_GT(timer, 0);

  Tick(timer + 1000);  // another timer's tick is not the beep timer's
  EXPECT_EQ(beeps_, 1);
  for (int i = 1; i <= 120; ++i)
    Tick(timer);
  EXPECT_EQ(beeps_, 121);
  EXPECT_EQ(dialog_.BeepCount(), 120);
  EXPECT_TRUE(dialog_.isVisible());

  Tick(timer);
  EXPECT_EQ(beeps_, 121);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdCancel);
  Tick(timer);
  EXPECT_EQ(beeps_, 121) << "the timer has stopped";
  EXPECT_FALSE(bus_.Registered());
}

TEST_F(RebootDlgTest, EndsWithOkOnlyWhenTheSameMonitorArrives) {
  bus_.connected = {{"LF2730", "87654321"}, {"LF2410", "12345678"}};
  ASSERT_TRUE(dialog_.OpenModal());
  ASSERT_TRUE(bus_.Registered());

  bus_.Send(kMonitorArrived);  // another monitor of the maker
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_EQ(bus_.searches, 1);
  bus_.Send(kMonitorRemoved);
  bus_.Send(kOtherDeviceChange);
  EXPECT_TRUE(dialog_.isVisible());
  EXPECT_EQ(bus_.searches, 1) << "only arrivals look for the monitor";

  bus_.connected.insert({"LF2730", "12345678"});
  bus_.Send(kMonitorRemoved);
  EXPECT_TRUE(dialog_.isVisible());
  bus_.Send(kMonitorArrived);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(dialog_.result(), CTemplateDialog::kIdOk);
  EXPECT_FALSE(bus_.Registered());
}

TEST_F(RebootDlgTest, CannotBeClosedAndShowsTheWaitCursorWhileOpen) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ASSERT_TRUE(dialog_.OpenModal());
  EXPECT_FALSE(dialog_.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(dialog_.close());
  EXPECT_TRUE(dialog_.isVisible());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_EQ(dialog_.Control(1043)->cursor().shape(), Qt::WaitCursor);

  bus_.connected.insert({"LF2730", "12345678"});
  bus_.Send(kMonitorArrived);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(RebootDlgTest, WithoutDiscoveryItStillBeepsAndTimesOut) {
  CRebootDlg alone(&owner_);
  alone.SetBeepFunction([this] { ++beeps_; });
  ASSERT_TRUE(alone.OpenModal());
  const int timer = alone.BeepTimerId();
  for (int i = 0; i <= 120; ++i) {
    QTimerEvent event(timer);
    QCoreApplication::sendEvent(&alone, &event);
  }
  EXPECT_EQ(beeps_, 121);
  EXPECT_EQ(alone.result(), CTemplateDialog::kIdCancel);
}

}  // namespace
}  // namespace lf
