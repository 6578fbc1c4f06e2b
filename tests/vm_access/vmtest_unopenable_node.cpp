// Runs inside a VM whose kernel has hidraw and uhid: a monitor whose hidraw node the user may
// not open (the node stays root's, as without the udev rule). Run as an unprivileged user,
// lumaflash-hid list and lumaflash-update (which the VM runner puts in /bin) must name the
// node and point at the udev rule, and lumaflash-update must not take the emulated monitor
// for want of a real one.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sim/emulated_bus.h"
#include "sim/uhid_bridge.h"

namespace {

constexpr uid_t kNobody = 65534;

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) {
    ++g_failures;
  }
}

// The first hidraw node, once the kernel has made it.
std::string WaitForNode() {
  for (int i = 0; i < 100; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/dev")) {
      if (entry.path().filename().string().rfind("hidraw", 0) == 0) {
        return entry.path().string();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

// Runs a program as the unprivileged user; its exit status and everything it printed.
int RunAsNobody(const std::vector<std::string>& argv, std::string* output) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) {
      _exit(126);
    }
    setenv("HOME", "/tmp", 1);
    setenv("XDG_RUNTIME_DIR", "/tmp", 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  char buffer[4096];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
    output->append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

int main() {
  lf::sim::EmulatedBus bus;
  bus.AddMonitor();
  lf::sim::UhidBridge bridge(bus);
  std::string error;
  if (!bridge.Start(&error)) {
    std::printf("FAIL uhid bridge: %s\n", error.c_str());
    return 1;
  }
  const std::string node = WaitForNode();
  Check(!node.empty(), "the monitor's hidraw node: " + node);
  // Without the udev rule the node is root's alone.
  Check(chmod(node.c_str(), 0600) == 0 && chown(node.c_str(), 0, 0) == 0,
        "the node is root's alone (0600)");
  // The unprivileged user reads and writes the update file in /tmp.
  chmod("/tmp", 01777);

  std::string list;
  const int listed = RunAsNobody({"/bin/lumaflash-hid", "list"}, &list);
  std::printf("%s", list.c_str());
  Check(listed == 0, "lumaflash-hid list ran as the user: " + std::to_string(listed));
  Check(Contains(list, node), "lumaflash-hid list names the node");
  Check(Contains(list, "70-lumaflash.rules"), "lumaflash-hid list points at the udev rule");
  Check(Contains(list, "Permission denied"), "lumaflash-hid list says why");

  std::string update;
  const int updated = RunAsNobody({"/bin/lumaflash-update", "--yes", "/tmp/none.pnu"}, &update);
  std::printf("%s", update.c_str());
  Check(updated != 0 && updated != -1,
        "lumaflash-update refuses: exit status " + std::to_string(updated));
  Check(Contains(update, node), "lumaflash-update names the node");
  Check(Contains(update, "udev rule"), "lumaflash-update points at the udev rule");
  Check(!Contains(update, "emulated") && !Contains(update, "Emulated"),
        "lumaflash-update does not fall back to the emulated monitor");

  bridge.Stop();
  std::printf("%s\n", g_failures == 0 ? "vmtest_unopenable_node: all checks passed"
                                      : "vmtest_unopenable_node: FAILED");
  return g_failures == 0 ? 0 : 1;
}
