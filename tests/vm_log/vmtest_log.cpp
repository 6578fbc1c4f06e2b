// Runs inside a VM whose kernel has hidraw and uhid: the sample update through the real
// kernel with --log, then the log replayed. The demo's emulated monitor is served as a uhid
// device; lumaflash-update (which the VM runner puts in /bin, with the sample beside it)
// updates it through /dev/hidrawN writing every exchange to /tmp/vm-hidraw.log, and
// `--replay` of that log must name no difference. The log is printed between two marker
// lines, so that it can be kept as tests/recordings/vm-hidraw.log. Exits non-zero on any
// failed check.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session/emulated_session.h"
#include "sim/emulated_bus.h"
#include "sim/uhid_bridge.h"

namespace {

constexpr const char* kInstalledTool = "/bin/lumaflash-update";
constexpr const char* kTool = "/tmp/lumaflash-update";  // its backup file lies in /tmp
constexpr const char* kSample = "/bin/sample.pnu";
constexpr const char* kLog = "/tmp/vm-hidraw.log";

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) {
    ++g_failures;
  }
}

// Runs the tool in a process of its own, in English, its output passed on to ours; its exit
// status (-1 when it could not be started or did not exit).
int RunTool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kTool));
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  char home[] = "HOME=/tmp";
  char runtime[] = "XDG_RUNTIME_DIR=/tmp";
  char language[] = "LC_ALL=C";
  char* environment[] = {home, runtime, language, nullptr};
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    dup2(nothing, STDIN_FILENO);
    execve(kTool, argv.data(), environment);
    _exit(127);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

}  // namespace

int main() {
  std::error_code copied;
  std::filesystem::copy_file(kInstalledTool, kTool,
                             std::filesystem::copy_options::overwrite_existing, copied);
  Check(!copied, "lumaflash-update copied to /tmp");
  lf::sim::EmulatedBus bus;
  std::shared_ptr<lf::sim::EmulatedMonitor> monitor =
      bus.AddMonitor(lf::EmulatedSession::DemoMonitorConfig());
  lf::sim::UhidBridge bridge(bus);
  std::string error;
  if (!bridge.Start(&error)) {
    std::printf("FAIL uhid bridge: %s\n", error.c_str());
    return 1;
  }
  const int updated = RunTool({"--yes", std::string("--log=") + kLog, kSample});
  Check(updated == 0,
        "the sample update through hidraw with --log: exit status " + std::to_string(updated));
  Check(std::filesystem::file_size(kLog, copied) > 0 && !copied, "the exchange log is written");
  const int replayed = RunTool({std::string("--replay=") + kLog, kSample});
  Check(replayed == 0, "its replay names no difference: exit status " + std::to_string(replayed));

  std::printf("---- exchange log begins ----\n");
  std::ifstream log(kLog);
  for (std::string line; std::getline(log, line);) {
    std::printf("%s\n", line.c_str());
  }
  std::printf("---- exchange log ends ----\n");
  bridge.Stop();
  std::printf("%s\n", g_failures == 0 ? "vmtest_log: all checks passed" : "vmtest_log: FAILED");
  return g_failures == 0 ? 0 : 1;
}
