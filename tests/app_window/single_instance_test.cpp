// One copy per user: the program started twice (two real processes) leaves one running,
// the second ends at once with status 0 and shows nothing; a socket left by a copy that
// was killed does not keep a new one from starting. In one process: the running copy is
// asked to raise its window.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include "tests/dialogs/qt_test_env.h"

namespace lf {
namespace {

constexpr int kStartMs = 10000;
// Long enough for a second copy to have asked the first and ended.
constexpr int kSettleMs = 1500;

class SingleInstanceProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert("QT_QPA_PLATFORM", "offscreen");
    // A private runtime folder: the socket and the update lock of these copies only.
    environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
    environment_.insert("XDG_STATE_HOME", runtime_.path());
  }

  void Start(QProcess& process) {
    process.setProcessEnvironment(environment_);
    process.start(LF_LUMAFLASH, {});
    ASSERT_TRUE(process.waitForStarted(kStartMs));
  }

  // True when the copy is still running after a while (it shows its notice and waits).
  static bool KeepsRunning(QProcess& process) {
    return !process.waitForFinished(kSettleMs) && process.state() == QProcess::Running;
  }

  QTemporaryDir runtime_;
  QProcessEnvironment environment_;
};

TEST_F(SingleInstanceProcessTest, SecondCopyEndsAndAStaleSocketIsReplaced) {
  QProcess first;
  Start(first);
  ASSERT_TRUE(KeepsRunning(first));

  QProcess second;
  Start(second);
  ASSERT_TRUE(second.waitForFinished(kStartMs));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(KeepsRunning(first));

  // A crash leaves the socket behind; the next start still becomes the running copy.
  first.kill();
  ASSERT_TRUE(first.waitForFinished(kStartMs));
  QProcess third;
  Start(third);
  EXPECT_TRUE(KeepsRunning(third));
  third.kill();
  third.waitForFinished(kStartMs);
}

TEST(SingleInstanceTest, LaterCopyAsksTheRunningOneToRaiseItsWindow) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString name = folder.filePath("Firmware Updater-test");
  int raised = 0;
  SingleInstance running([&raised] { ++raised; }, name);
  ASSERT_TRUE(running.Claim());
  SingleInstance later([] { ADD_FAILURE() << "the later copy was asked to raise"; }, name);
  EXPECT_FALSE(later.Claim());
  EXPECT_TRUE(QTest::qWaitFor([&raised] { return raised == 1; }, 5000));
}

}  // namespace
}  // namespace lf
