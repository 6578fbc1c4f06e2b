// The sleep inhibitor against python3-dbusmock on private buses that stand in for the
// system and session buses: logind's template takes a block-mode inhibitor and drops it
// when the descriptor is closed; without logind the screen saver is asked and told to let
// go; without logind the desktop portal comes before the screen saver; with nothing to
// ask, nothing is held and nothing hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/dbus_sleep_inhibitor.h"

namespace lf {
namespace {

using namespace std::chrono_literals;

// A child process started with its standard output on a pipe; killed at the end.
class Child {
 public:
  // `variable` (when not empty) is set to `value` in the child's environment.
  explicit Child(const std::vector<std::string>& command, const char* variable = "",
                 const std::string& value = {}) {
    // If pipe creation fails the constructor returns with no child and no stream, so FirstLine
    // then yields an empty string and the destructor kills and closes nothing.
    int fds[2];
    if (::pipe(fds) != 0) {
      return;
    }
    pid_ = ::fork();
    // fork returns 0 in the child: its standard output is redirected to the pipe's write end
    // before exec, so whatever the program prints first can be read by FirstLine in the parent.
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      // An empty `variable` (the default) means the inherited environment is passed on unchanged.
      if (*variable != '\0') {
        ::setenv(variable, value.c_str(), 1);
      }
      // execvp needs a null-terminated array of char pointers; the strings stay owned by
      // `command`, which outlives the exec in the child.
      std::vector<char*> argv;
      for (const std::string& part : command) {
        argv.push_back(const_cast<char*>(part.c_str()));
      }
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent closes its copy of the write end first, so that fgets reaches end of file once
    // the child exits instead of blocking on a pipe the parent itself holds open.
    output_ = ::fdopen(fds[0], "r");
  }
  ~Child() {
    // SIGTERM and then waitpid, so each child is both stopped and reaped before the test moves on.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ != nullptr) {
      std::fclose(output_);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Reads at most 511 characters and strips the trailing newline, so `dbus-daemon
  // --print-address=1` yields the bare address; an empty string means no output or no stream.
  std::string FirstLine() {
    char line[512] = {};
    if (output_ == nullptr || std::fgets(line, sizeof line, output_) == nullptr) {
      return {};
    }
    std::string text = line;
    while (!text.empty() && text.back() == '\n') {
      text.pop_back();
    }
    return text;
  }

 private:
  pid_t pid_ = -1;
  std::FILE* output_ = nullptr;
};

// The check goes through the shell so that builtins such as `command -v` work; only an exit status
// of 0 counts as present.
bool HasProgram(const char* command) {
  return std::system(command) == 0;
}

class SleepInhibitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp, so no bus is started and the test body does not run.
    if (!HasProgram("command -v dbus-daemon >/dev/null 2>&1") ||
        !HasProgram("/usr/bin/python3 -c 'import dbusmock' >/dev/null 2>&1")) {
      GTEST_SKIP() << "needs dbus-daemon and python3-dbusmock (scripts/install-deps.sh)";
    }
    systemAddress_ = StartBus(systemBus_);
    sessionAddress_ = StartBus(sessionBus_);
  }

  // Qt hands back an existing connection when its name is already registered, so both names are
  // dropped here; otherwise the next test would reuse a connection to this test's buses, which are
  // gone by then.
  void TearDown() override {
    QDBusConnection::disconnectFromBus("test-system");
    QDBusConnection::disconnectFromBus("test-session");
  }

  // Connections of this test's own, to its private buses.
  QDBusConnection System() const {
    // Each call looks up the same named connection, so repeated calls within one test share it.
    return QDBusConnection::connectToBus(QString::fromStdString(systemAddress_), "test-system");
  }
  QDBusConnection Session() const {
    return QDBusConnection::connectToBus(QString::fromStdString(sessionAddress_), "test-session");
  }

  std::string StartBus(std::unique_ptr<Child>& bus) {
    bus = std::make_unique<Child>(std::vector<std::string>{"dbus-daemon", "--session", "--nofork",
                                                           "--nopidfile", "--print-address=1"});
    const std::string address = bus->FirstLine();
    EXPECT_FALSE(address.empty()) << "the private bus gave no address";
    return address;
  }

  // Starts a python3-dbusmock service and waits until its name is on the bus.
  void StartMock(const QDBusConnection& bus, const QString& name,
                 std::vector<std::string> arguments) {
    // After this insert, arguments[3] is the caller's first argument, and `--system` there selects
    // which private bus the mock is pointed at through the environment variable.
    arguments.insert(arguments.begin(), {"/usr/bin/python3", "-m", "dbusmock"});
    const bool system = arguments[3] == "--system";
    mocks_.push_back(std::make_unique<Child>(
        arguments, system ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS",
        system ? systemAddress_ : sessionAddress_));
    // Polls for at most 200 × 50 ms = 10 s until the mock has claimed its name.
    for (int i = 0; i < 200 && !bus.interface()->isServiceRegistered(name).value(); ++i) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(bus.interface()->isServiceRegistered(name).value()) << name.toStdString();
  }

  std::string systemAddress_;
  std::string sessionAddress_;
  std::unique_ptr<Child> systemBus_;
  std::unique_ptr<Child> sessionBus_;
  // Declared after the two buses and therefore destroyed before them, so the mocks are stopped
  // while their buses are still running.
  std::vector<std::unique_ptr<Child>> mocks_;
};

// The inhibitors logind's template holds: (what, who, why, mode) of each.
std::vector<std::vector<QString>> LogindInhibitors(const QDBusConnection& bus) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "ListInhibitors");
  const QDBusMessage reply = bus.call(call);
  std::vector<std::vector<QString>> inhibitors;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    ADD_FAILURE() << "ListInhibitors: " << reply.errorMessage().toStdString();
    return inhibitors;
  }
  // The reply is an array of structures of four strings and two unsigned integers; all six fields
  // are read to advance through the structure, and only the four strings are kept.
  const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    QString what, who, why, mode;
    uint user = 0, process = 0;
    list.beginStructure();
    list >> what >> who >> why >> mode >> user >> process;
    list.endStructure();
    inhibitors.push_back({what, who, why, mode});
  }
  list.endArray();
  return inhibitors;
}

// The methods the mocked screen saver was called with, and their first argument.
std::vector<std::pair<QString, QVariant>> ScreenSaverCalls(const QDBusConnection& bus) {
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                     "org.freedesktop.DBus.Mock", "GetCalls");
  const QDBusMessage reply = bus.call(call);
  std::vector<std::pair<QString, QVariant>> calls;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    ADD_FAILURE() << "GetCalls: " << reply.errorMessage().toStdString();
    return calls;
  }
  const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    // dbusmock's GetCalls gives a (timestamp, method name, argument list) structure per recorded
    // call; only the first argument is kept, or an invalid QVariant when there is none.
    qulonglong time = 0;
    QString method;
    QVariantList arguments;
    list.beginStructure();
    list >> time >> method >> arguments;
    list.endStructure();
    calls.emplace_back(method, arguments.isEmpty() ? QVariant() : arguments.front());
  }
  list.endArray();
  return calls;
}

TEST_F(SleepInhibitorTest, LogindHoldsABlockInhibitorUntilReleased) {
  StartMock(System(), "org.freedesktop.login1", {"--system", "--template", "logind"});
  DbusSleepInhibitor inhibitor(System(), Session());
  ASSERT_TRUE(inhibitor.Take("Updating the monitor's firmware"));
  const auto held = LogindInhibitors(System());
  ASSERT_EQ(held.size(), 1u);
  // The application name and the reason reach logind as given, and the mode is `block`.
  EXPECT_EQ(held[0], (std::vector<QString>{"sleep:idle:handle-lid-switch", "Lumaflash",
                                           "Updating the monitor's firmware", "block"}));
  inhibitor.Release();
  // logind lets go once it sees the descriptor's other end closed.
  for (int i = 0; i < 100 && !LogindInhibitors(System()).empty(); ++i) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(LogindInhibitors(System()).empty());
}

TEST_F(SleepInhibitorTest, WithoutLogindTheScreenSaverIsAskedAndToldToLetGo) {
  // Only the session bus has a mock, so logind cannot be reached and the screen saver is the
  // fallback.
  StartMock(Session(), "org.freedesktop.ScreenSaver", {"--template", LF_SCREEN_SAVER_TEMPLATE});
  {
    DbusSleepInhibitor inhibitor(System(), Session());
    ASSERT_TRUE(inhibitor.Take("Updating the monitor's firmware"));
    auto calls = ScreenSaverCalls(Session());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "Inhibit");
    // Inhibit's first argument is the application name.
    EXPECT_EQ(calls[0].second.toString(), "Lumaflash");
  }  // the inhibitor goes, and with it what it held
  // The inhibitor has been destroyed by this point, so the second recorded call comes from its
  // destructor.
  const auto calls = ScreenSaverCalls(Session());
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].first, "UnInhibit");
  // The test expects 42 as UnInhibit's first argument.
  EXPECT_EQ(calls[1].second.toUInt(), 42u);
}

// The methods a mocked object was called with, and their arguments.
std::vector<std::pair<QString, QVariantList>> MockCalls(const QDBusConnection& bus,
                                                        const QString& service,
                                                        const QString& path) {
  // Works like ScreenSaverCalls, but for any service and object path, and keeps every argument of
  // each call.
  QDBusMessage call =
      QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Mock", "GetCalls");
  const QDBusMessage reply = bus.call(call);
  std::vector<std::pair<QString, QVariantList>> calls;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    ADD_FAILURE() << "GetCalls: " << reply.errorMessage().toStdString();
    return calls;
  }
  const QDBusArgument list = reply.arguments().front().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    qulonglong time = 0;
    QString method;
    QVariantList arguments;
    list.beginStructure();
    list >> time >> method >> arguments;
    list.endStructure();
    calls.emplace_back(method, arguments);
  }
  list.endArray();
  return calls;
}

// The portal comes before the screen saver when logind is not there.
TEST_F(SleepInhibitorTest, WithoutLogindThePortalIsAskedAndItsRequestClosed) {
  StartMock(Session(), "org.freedesktop.ScreenSaver", {"--template", LF_SCREEN_SAVER_TEMPLATE});
  StartMock(Session(), "org.freedesktop.portal.Desktop", {"--template", LF_PORTAL_TEMPLATE});
  const QString portal = "org.freedesktop.portal.Desktop";
  // Before release no call reaches this request object; the destructor then closes it with exactly
  // one Close.
  const QString request = "/org/freedesktop/portal/desktop/request/1_1/lumaflash";
  {
    DbusSleepInhibitor inhibitor(System(), Session());
    ASSERT_TRUE(inhibitor.Take("Updating the monitor's firmware"));
    const auto calls = MockCalls(Session(), portal, "/org/freedesktop/portal/desktop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, "Inhibit");
    ASSERT_EQ(calls[0].second.size(), 3);
    // The second of Inhibit's three arguments carries the flags.
    EXPECT_EQ(calls[0].second[1].toUInt(), 4u | 8u) << "suspending and idle";
    EXPECT_TRUE(MockCalls(Session(), portal, request).empty());
  }
  const auto closed = MockCalls(Session(), portal, request);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].first, "Close");
  EXPECT_TRUE(ScreenSaverCalls(Session()).empty()) << "the screen saver is not asked as well";
}

TEST_F(SleepInhibitorTest, WithNothingToAskNothingIsHeld) {
  // No mock runs on either bus, so both logind and the session services are absent.
  DbusSleepInhibitor inhibitor(System(), Session());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(inhibitor.Take("Updating the monitor's firmware"));
  // Release is also called after a Take that failed.
  inhibitor.Release();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a missing service is no wait";
}

}  // namespace
}  // namespace lf
