// A second local user for the tests that show what another user on the machine can and
// cannot do: made with useradd for one test (no home folder, no login shell) and removed
// with userdel afterwards. Making one needs root, as CI runs the tests; elsewhere
// Available() is false and WhyNot() says why, for the test's skip message.
#pragma once

#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace lf::testing {

class OtherUser {
 public:
  OtherUser() {
    if (::geteuid() != 0) {
      whyNot_ = "making a second local user needs root";
      return;
    }
    static int made = 0;
    name_ = "lft" + std::to_string(::getpid()) + "x" + std::to_string(++made);
    // useradd refuses while another process holds the account files' lock: try again.
    for (int attempt = 0; attempt < 50 && !Exists(); ++attempt) {
      if (Shell("useradd -M -r -s /usr/sbin/nologin " + name_ + " 2>/dev/null") != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    if (!Exists()) {
      whyNot_ = "useradd could not make the user " + name_;
      name_.clear();
    }
  }
  ~OtherUser() {
    for (int attempt = 0; attempt < 50 && !name_.empty() && Exists(); ++attempt) {
      if (Shell("userdel " + name_ + " 2>/dev/null") != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
  OtherUser(const OtherUser&) = delete;
  OtherUser& operator=(const OtherUser&) = delete;

  bool Available() const { return !name_.empty(); }
  const std::string& WhyNot() const { return whyNot_; }
  const std::string& name() const { return name_; }
  uid_t uid() const { return Entry() != nullptr ? Entry()->pw_uid : static_cast<uid_t>(-1); }
  gid_t gid() const { return Entry() != nullptr ? Entry()->pw_gid : static_cast<gid_t>(-1); }

  // Runs a shell command as this user (runuser); its exit status, or -1.
  int Run(const std::string& command) const {
    return Shell("runuser -u " + name_ + " -- /bin/sh -c '" + command + "'");
  }

 private:
  static int Shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const passwd* Entry() const { return ::getpwnam(name_.c_str()); }
  bool Exists() const { return Entry() != nullptr; }

  std::string name_;
  std::string whyNot_;
};

}  // namespace lf::testing
