// One copy per user: the program started twice (two real processes) leaves one running,
// the second ends at once with status 0 and shows nothing; a socket left by a copy that
// was killed does not keep a new one from starting. A copy started with a file (as a file
// manager starts it) hands the file to the running window, which checks it as if it had
// been dropped while Select File is enabled and ignores it otherwise. In one process, on
// the real socket: the running copy is asked to raise its window, a file arrives as an
// absolute path whatever its name holds, and requests that are too long, malformed or name
// no regular file by an absolute path are refused.
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <memory>
#include <vector>

#include "dialogs/pre_warning_dlg.h"
#include "session/version_text.h"
#include "tests/app_window/window_rig.h"
#include "tests/dialogs/qt_test_env.h"
#include "tests/support/other_user.h"
#include "text/text_catalogue.h"

namespace lf {
namespace {

constexpr int kStartMs = 10000;
// Long enough for a second copy to have asked the first and ended.
constexpr int kSettleMs = 1500;
constexpr int kWaitMs = 5000;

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

  void Start(QProcess& process, const QStringList& arguments = {}) {
    process.setProcessEnvironment(environment_);
    process.start(LF_LUMAFLASH, arguments);
    ASSERT_TRUE(process.waitForStarted(kStartMs));
  }

  // True when the copy is still running after a while (it shows its notice and waits).
  static bool KeepsRunning(QProcess& process) {
    return !process.waitForFinished(kSettleMs) && process.state() == QProcess::Running;
  }

  // True when the copy ended at once, with status 0 and nothing on standard output.
  static bool EndedQuietly(QProcess& process) {
    return process.waitForFinished(kStartMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0 && process.readAllStandardOutput().isEmpty();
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
  EXPECT_TRUE(EndedQuietly(second));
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

// This process is the running copy, with its main window on an emulated monitor; the
// program is started again, as a file manager does, with the update file's name relative
// to the folder it is started in: first while the notice shows, then while the window
// waits for a file.
TEST_F(SingleInstanceProcessTest, SecondCopyHandsItsFileToTheRunningWindow) {
  SetTextLanguage(TextLanguage::kEnglish);
  const QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
  const QString socketName = SingleInstance::SocketName();
  qputenv("XDG_RUNTIME_DIR", runtimeBefore);

  test::WindowRig rig;
  test::TestWindow window(rig.Setup());
  int raised = 0;
  SingleInstance running(
      [&raised] {
        ++raised;
        RaiseFrontWindow();
      },
      socketName);
  ASSERT_TRUE(running.Claim());
  running.SetFileHandler([&window](const QString& file) { window.TakeFile(file); });

  const QString folder = QString::fromStdString(rig.package().parent_path().string());
  const QString name = QString::fromStdString(rig.package().filename().string());
  auto startWithFile = [&](QProcess& process) {
    process.setWorkingDirectory(folder);
    Start(process, {name});
  };
  QProcess duringNotice;
  QProcess atTheWindow;
  test::ScriptedUser user;
  user.Then(
      "the notice",
      [] { return dynamic_cast<CPreWarningDlg*>(QApplication::activeModalWidget()) != nullptr; },
      [&] {
        startWithFile(duringNotice);
        EXPECT_TRUE(EndedQuietly(duringNotice));
        EXPECT_TRUE(QTest::qWaitFor([&raised] { return raised == 1; }, kWaitMs));
      });
  user.AcceptNotice();
  user.Then(
      "the window", [&] { return test::WindowRig::Waiting(window); },
      [&] {
        // The file that came during the notice was not taken.
        EXPECT_EQ(window.Control<QLabel>(CLumaflashUserDlg::kIdFileVersion)->text(), "");
        EXPECT_FALSE(window.Control(CLumaflashUserDlg::kIdUpdate)->isEnabled());
        EXPECT_TRUE(window.Control(CLumaflashUserDlg::kIdSelectFile)->isEnabled());
        startWithFile(atTheWindow);
        EXPECT_TRUE(EndedQuietly(atTheWindow));
      });
  user.Then(
      "the handed-over file accepted",
      [&] {
        return test::WindowRig::Waiting(window) &&
               window.Control(CLumaflashUserDlg::kIdUpdate)->isEnabled();
      },
      [&] {
        EXPECT_EQ(window.Control<QLabel>(CLumaflashUserDlg::kIdFileVersion)->text().toStdString(),
                  FormatVersion(rig.bench().ExpectedVersion()));
        window.close();
      });
  EXPECT_TRUE(rig.Run(window, user)) << user.Waiting();
  EXPECT_EQ(raised, 2);
  EXPECT_TRUE(user.messages().empty());
  ClearTextLanguage();
}

// The running copy, in this process, on a socket in a temporary folder.
class RunningCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    name_ = folder_.filePath("Firmware Updater-test");
    running_ = std::make_unique<SingleInstance>([this] { ++raised_; }, name_);
    running_->SetFileHandler([this](const QString& file) { files_.push_back(file); });
    ASSERT_TRUE(running_->Claim());
  }

  // A later copy started with this file.
  void StartLaterCopy(const QString& file) {
    SingleInstance later([] { ADD_FAILURE() << "the later copy was asked to raise"; }, name_);
    EXPECT_FALSE(later.Claim(file));
  }

  QString MakeFile(const QString& name) {
    QFile file(folder_.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
    return file.fileName();
  }

  QTemporaryDir folder_;
  QString name_;
  std::unique_ptr<SingleInstance> running_;
  int raised_ = 0;
  std::vector<QString> files_;
};

TEST_F(RunningCopyTest, LaterCopyAsksTheRunningOneToRaiseItsWindow) {
  StartLaterCopy({});
  EXPECT_TRUE(QTest::qWaitFor([this] { return raised_ == 1; }, kWaitMs));
  EXPECT_TRUE(files_.empty());
}

TEST_F(RunningCopyTest, LaterCopyHandsOverItsFileByItsAbsolutePath) {
  // A relative name is taken from the later copy's folder; a name may hold anything a
  // file name may hold, a line feed included.
  const QString plain = MakeFile("update.pnu");
  const QString odd = MakeFile("a\nb %41 é.pnu");
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  StartLaterCopy("update.pnu");
  ASSERT_TRUE(QDir::setCurrent(before));
  StartLaterCopy(odd);
  EXPECT_TRUE(QTest::qWaitFor([this] { return files_.size() == 2; }, kWaitMs));
  EXPECT_EQ(files_, (std::vector<QString>{plain, odd}));
  EXPECT_EQ(raised_, 2);
}

TEST_F(RunningCopyTest, RequestsAreOneBoundedLineAndFilesAbsoluteRegularFiles) {
  const QString file = MakeFile("update.pnu");
  const qint64 limit = SingleInstance::kMaxRequestLine;
  auto open = [](const QByteArray& path) { return "open " + path.toPercentEncoding("/") + "\n"; };
  // An "open" line of exactly n bytes, line feed included, naming no file.
  auto openOfLength = [](qint64 n) {
    return "open /" + QByteArray(static_cast<int>(n) - 7, 'x') + "\n";
  };
  // What the running copy does with a request: serves it (raises the window, keeps the
  // connection), hangs up, or waits for the rest of the line.
  enum Outcome { kServed, kHungUp, kWaits };
  const struct Case {
    const char* what;
    QByteArray request;
    Outcome outcome;
    bool fileTaken;  // the file was handed on
  } cases[] = {
      {"raise", "raise\n", kServed, false},
      {"a regular file", open(QFile::encodeName(file)), kServed, true},
      {"a relative path", open("update.pnu"), kServed, false},
      {"a folder", open(QFile::encodeName(folder_.path())), kServed, false},
      {"no such file", open(QFile::encodeName(folder_.filePath("gone.pnu"))), kServed, false},
      {"a NUL in the path", "open " + QFile::encodeName(file).toPercentEncoding("/") + "%00\n",
       kServed, false},
      {"the longest line", openOfLength(limit), kServed, false},
      {"a line one byte too long", openOfLength(limit + 1), kHungUp, false},
      {"no line feed within the limit", QByteArray(4 * limit, 'r'), kHungUp, false},
      {"no request", "show\n", kHungUp, false},
      {"a request without its line feed", "raise", kWaits, false},
  };
  // A relative path names a file here, in this process's folder, and is still refused.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(folder_.path()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int raisedBefore = raised_;
    const std::size_t filesBefore = files_.size();
    QLocalSocket later;
    later.connectToServer(name_);
    ASSERT_TRUE(later.waitForConnected(kWaitMs));
    later.write(c.request);
    const auto hungUp = [&later] { return later.state() == QLocalSocket::UnconnectedState; };
    switch (c.outcome) {
      case kServed:
        EXPECT_TRUE(QTest::qWaitFor([&] { return raised_ == raisedBefore + 1; }, kWaitMs));
        EXPECT_FALSE(hungUp());
        break;
      case kHungUp:
        EXPECT_TRUE(QTest::qWaitFor(hungUp, kWaitMs));
        break;
      case kWaits:
        EXPECT_FALSE(QTest::qWaitFor(hungUp, kSettleMs));
        break;
    }
    EXPECT_EQ(raised_, raisedBefore + (c.outcome == kServed ? 1 : 0));
    EXPECT_EQ(files_.size(), filesBefore + (c.fileTaken ? 1 : 0));
    later.abort();
  }
  ASSERT_TRUE(QDir::setCurrent(before));
  EXPECT_EQ(files_, std::vector<QString>{file});
  // The running copy still answers.
  StartLaterCopy({});
  EXPECT_TRUE(QTest::qWaitFor([&, before = raised_] { return raised_ == before + 1; }, kWaitMs));
}

// A socket under the name made by another user (a folder others may write): it is never
// connected to nor sent a request, it is left in place, and this copy runs.
TEST(SingleInstanceOtherUserTest, AnotherUsersSocketIsNeverAskedAndThisCopyRuns) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "making a socket as another user needs root";
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_EQ(chmod(QFile::encodeName(folder.path()).constData(), 0777), 0);
  const QString name = folder.filePath("Firmware Updater-test");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name);
  ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t other = fork();
  if (other == 0) {
    // The other user: listens under the name and reports whether a byte ever arrived.
    constexpr uid_t kNobody = 65534;
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0 ||
        bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(server, 4) != 0 || write(ready[1], "r", 1) != 1) {
      _exit(2);
    }
    // Bounded waits: a copy that never connects fails the test instead of hanging it.
    pollfd waiting{server, POLLIN, 0};
    if (poll(&waiting, 1, 1500) <= 0) {
      _exit(3);
    }
    const int connection = accept(server, nullptr, nullptr);
    pollfd readable{connection, POLLIN, 0};
    char byte = 0;
    const bool received = poll(&readable, 1, 3000) > 0 && read(connection, &byte, 1) == 1;
    _exit(received ? 1 : 0);
  }
  ASSERT_GT(other, 0);
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's socket was not made";
  close(ready[0]);

  SingleInstance copy([] {}, name);
  EXPECT_TRUE(copy.Claim(folder.filePath("update.pnu")));
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3) << "0: the other user's socket was connected to; "
                                       "1: it was sent a request";
  struct stat info {};
  EXPECT_EQ(lstat(path.constData(), &info), 0) << "the other user's socket is left";
}

// The socket's name: in the session's runtime folder only when that is safe (absolute, a
// folder of this user's, mode 0700) and the path fits a socket address; else an abstract
// name, outside the file system. The user id is in every name.
TEST(SingleInstanceNameTest, TheRuntimeFolderOnlyWhenItIsPrivate) {
  QTemporaryDir base;
  ASSERT_TRUE(base.isValid());
  const QString uid = QString::number(getuid());
  const QString abstract = "@lumaflash-Firmware Updater-" + uid;
  const QString privateFolder = base.filePath("private");
  const QString openFolder = base.filePath("open");
  const QString link = base.filePath("link");
  QString longFolder = base.path();
  while (longFolder.size() < 120) {
    longFolder += "/folder-with-a-long-name";
  }
  ASSERT_TRUE(QDir().mkpath(privateFolder));
  ASSERT_TRUE(QDir().mkpath(openFolder));
  ASSERT_TRUE(QDir().mkpath(longFolder));
  for (const QString& folder : {privateFolder, longFolder}) {
    ASSERT_EQ(chmod(QFile::encodeName(folder).constData(), 0700), 0);
  }
  ASSERT_EQ(chmod(QFile::encodeName(openFolder).constData(), 0755), 0);
  ASSERT_EQ(
      symlink(QFile::encodeName(privateFolder).constData(), QFile::encodeName(link).constData()),
      0);
  const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
  const struct {
    const char* what;
    QString runtime;  // empty: unset
    QString name;
  } cases[] = {
      {"a private folder", privateFolder, privateFolder + "/Firmware Updater-" + uid},
      {"unset", {}, abstract},
      {"a relative path", "private", abstract},
      {"a folder others may read", openFolder, abstract},
      {"a link to a private folder", link, abstract},
      {"a path too long for a socket", longFolder, abstract},
  };
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(base.path()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.runtime.isEmpty()) {
      qunsetenv("XDG_RUNTIME_DIR");
    } else {
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
    }
    EXPECT_EQ(SingleInstance::SocketName().toStdString(), c.name.toStdString());
  }
  ASSERT_TRUE(QDir::setCurrent(here));
  qputenv("XDG_RUNTIME_DIR", before);
}

TEST(SingleInstanceNameTest, AFolderOfAnotherUserIsNoRuntimeFolder) {
  const testing::OtherUser other;
  if (!other.Available()) {
    GTEST_SKIP() << other.WhyNot();
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QByteArray path = QFile::encodeName(folder.path());
  ASSERT_EQ(chown(path.constData(), other.uid(), other.gid()), 0);
  const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", path);
  EXPECT_TRUE(SingleInstance::SocketName().startsWith("@lumaflash-"));
  qputenv("XDG_RUNTIME_DIR", before);
  ASSERT_EQ(chown(path.constData(), getuid(), getgid()), 0);
}

// Two copies on the abstract name: the second still asks the first, and nothing is left in
// the file system.
TEST(SingleInstanceNameTest, AnAbstractNameKeepsOneCopy) {
  const QString name = "@lumaflash-test-" + QString::number(getpid());
  int raised = 0;
  SingleInstance running([&raised] { ++raised; }, name);
  ASSERT_TRUE(running.Claim());
  SingleInstance later([] { ADD_FAILURE() << "the later copy was asked to raise"; }, name);
  EXPECT_FALSE(later.Claim());
  EXPECT_TRUE(QTest::qWaitFor([&raised] { return raised == 1; }, kWaitMs));
}

// A link planted at the name, to another socket of this user's: the copy never connects
// through it (that socket would receive "open <path>"), never removes it, and runs alone.
TEST(SingleInstanceLinkTest, ALinkAtTheNameIsNeverFollowed) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString target = folder.filePath("victim.sock");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray targetPath = QFile::encodeName(target);
  std::memcpy(address.sun_path, targetPath.constData(),
              static_cast<std::size_t>(targetPath.size()));
  const int victim = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_EQ(bind(victim, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(victim, 4), 0);
  const QString name = folder.filePath("Firmware Updater-test");
  ASSERT_EQ(symlink(targetPath.constData(), QFile::encodeName(name).constData()), 0);

  SingleInstance copy([] {}, name);
  EXPECT_TRUE(copy.Claim(folder.filePath("update.pnu")));
  EXPECT_LT(accept(victim, nullptr, nullptr), 0) << "the other socket was connected to";
  struct stat info {};
  ASSERT_EQ(lstat(QFile::encodeName(name).constData(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is left as it was";
  close(victim);
}

// Many idle connections: no more than the cap is served at a time, each is dropped after a
// few seconds, and the running copy still answers a later copy.
TEST_F(RunningCopyTest, IdleConnectionsAreCappedAndDropped) {
  std::vector<std::unique_ptr<QLocalSocket>> idle;
  for (int i = 0; i < SingleInstance::kMaxConnections + 20; ++i) {
    idle.push_back(std::make_unique<QLocalSocket>());
    idle.back()->connectToServer(name_);
  }
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return running_->Connections() == SingleInstance::kMaxConnections; }, kWaitMs));
  QTest::qWait(200);
  EXPECT_EQ(running_->Connections(), SingleInstance::kMaxConnections);
  EXPECT_TRUE(QTest::qWaitFor([&] { return running_->Connections() == 0; },
                              SingleInstance::kIdleMs + kWaitMs));
  for (const auto& socket : idle) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return socket->state() == QLocalSocket::UnconnectedState; },
                                kWaitMs));
  }
  StartLaterCopy({});
  EXPECT_TRUE(QTest::qWaitFor([this] { return raised_ == 1; }, kWaitMs));
}

// Accepting fails while the process is out of descriptors: the copy keeps its socket and
// serves the next later copy once descriptors are free again.
TEST_F(RunningCopyTest, AFailedAcceptKeepsTheServerListening) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // The sanitizers' runtimes need descriptors of their own for their checks (the
  // undefined-behaviour check of a virtual call probes memory through a pipe), and this
  // test leaves none free: they would report the program's own sound calls.
  GTEST_SKIP() << "leaves no descriptor free, which the sanitizer runtime needs";
#endif
  std::vector<int> waiting;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(name_);
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  for (int i = 0; i < 4; ++i) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    waiting.push_back(fd);
  }
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // No descriptor above the highest in use: every accept fails with EMFILE.
  const int highest = dup(0);
  close(highest);
  rlimit tight = before;
  tight.rlim_cur = static_cast<rlim_t>(highest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  QTest::qWait(500);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &before), 0);
  for (const int fd : waiting) {
    close(fd);
  }
  struct stat info {};
  EXPECT_EQ(lstat(path.constData(), &info), 0) << "the socket file is still there";
  StartLaterCopy({});
  EXPECT_TRUE(QTest::qWaitFor([this] { return raised_ >= 1; }, kWaitMs));
}

}  // namespace
}  // namespace lf
