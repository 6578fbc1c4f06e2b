// The per-user update lock: held by one holder at a time, given back when the holder ends
// (also by SIGKILL), and refused with the path and the reason when the lock file cannot
// be made.
#include "session/update_lock.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "text/text_catalogue.h"

namespace {

namespace fs = std::filesystem;

class UpdateLockTest : public ::testing::Test {
 protected:
  // mkdtemp creates the folder with mode 0700, so the runtime folder the lock is placed in here is
  // private.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // A fixed language makes the comparisons with LoadText(1100) hold.
    lf::SetTextLanguage(lf::TextLanguage::kEnglish);
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }

  void TearDown() override {
    lf::ClearTextLanguage();
    unsetenv("XDG_RUNTIME_DIR");
    // Also unset because several tests set XDG_STATE_HOME, and it would otherwise reach later
    // tests.
    unsetenv("XDG_STATE_HOME");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
};

TEST_F(UpdateLockTest, OneHolderAtATimeUntilItLetsGo) {
  EXPECT_EQ(lf::UpdateLock::LockFilePath(), folder_ / "lumaflash-update.lock");
  // A null reason pointer is accepted.
  auto first = lf::UpdateLock::TryAcquire(nullptr);
  ASSERT_NE(first, nullptr);
  std::string why;
  lf::UpdateLock::Refusal refusal = lf::UpdateLock::Refusal::kNone;
  // Even within the same process, a second acquire is refused as busy while the first lock is
  // held.
  EXPECT_EQ(lf::UpdateLock::TryAcquire(&why, &refusal), nullptr);
  EXPECT_EQ(why, lf::LoadText(1100));
  EXPECT_EQ(refusal, lf::UpdateLock::Refusal::kBusy);
  first.reset();
  // A successful acquire leaves the reason empty, even though it held the busy text before this
  // call.
  EXPECT_NE(lf::UpdateLock::TryAcquire(&why), nullptr) << why;
  EXPECT_TRUE(why.empty());
}

TEST_F(UpdateLockTest, AKilledHolderGivesTheLockBack) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child takes the lock, reports through the pipe and waits until it is killed; _exit skips
  // the atexit handlers and the test framework's cleanup in the child.
  if (child == 0) {
    auto lock = lf::UpdateLock::TryAcquire(nullptr);
    const char held = lock != nullptr ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    pause();
    _exit(0);
  }
  // With its own write end closed, the parent's read ends at end-of-file if the child dies without
  // writing, instead of blocking.
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y');
  std::string why;
  EXPECT_EQ(lf::UpdateLock::TryAcquire(&why), nullptr);
  EXPECT_EQ(why, lf::LoadText(1100));
  // SIGKILL leaves the child no chance to clean up; waitpid makes sure it has ended before the
  // lock is tried again.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(lf::UpdateLock::TryAcquire(&why), nullptr) << why;
}

TEST_F(UpdateLockTest, StateFolderWhenThereIsNoRuntimeFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  setenv("XDG_STATE_HOME", folder_.c_str(), 1);
  // Outside the runtime folder, the lock file's name carries the user id.
  const std::string name = "lumaflash-update-" + std::to_string(getuid()) + ".lock";
  EXPECT_EQ(lf::UpdateLock::LockFilePath(), folder_ / "lumaflash" / name);
  EXPECT_NE(lf::UpdateLock::TryAcquire(nullptr), nullptr);
  EXPECT_TRUE(fs::exists(folder_ / "lumaflash" / name));
  struct stat info {};
  ASSERT_EQ(stat((folder_ / "lumaflash").c_str(), &info), 0);
  // The mask 07777 also takes in the setuid, setgid and sticky bits, so the folder must be exactly
  // 0700.
  EXPECT_EQ(info.st_mode & 07777, 0700u) << "the state folder is the user's alone";
}

// The runtime folder is taken only when it is private; otherwise the lock goes to the
// state folder, as if XDG_RUNTIME_DIR were not set. Without HOME the state folder is in
// the home folder of the account.
TEST_F(UpdateLockTest, OnlyAPrivateRuntimeFolderAndTheAccountsHomeWithoutHome) {
  const fs::path open = folder_ / "open";
  fs::create_directory(open);
  // A folder that others can read, and a link to the private folder, are both to be refused as
  // runtime folders.
  fs::permissions(open, fs::perms(0755));
  fs::create_directory_symlink(folder_, folder_ / "link");
  const std::string name = "lumaflash-update-" + std::to_string(getuid()) + ".lock";
  const fs::path state = folder_ / "state";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const struct {
    const char* what;
    const char* runtime;
    fs::path lock;
  } cases[] = {
      {"private", folder_.c_str(), folder_ / "lumaflash-update.lock"},
      {"relative", "relative/run", state / "lumaflash" / name},
      {"mode 0755", open.c_str(), state / "lumaflash" / name},
      {"a link to a private folder", (folder_ / "link").c_str(), state / "lumaflash" / name},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    setenv("XDG_RUNTIME_DIR", c.runtime, 1);
    EXPECT_EQ(lf::UpdateLock::LockFilePath(), c.lock);
  }
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("XDG_STATE_HOME");
  const char* home = getenv("HOME");
  const std::string savedHome = home != nullptr ? home : "";
  unsetenv("HOME");
  // Without HOME, the expected state folder is under the account's home from the password
  // database.
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(lf::UpdateLock::LockFilePath(),
            fs::path(account->pw_dir) / ".local" / "state" / "lumaflash" / name);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(UpdateLockTest, ALockFileThatCannotBeMadeIsNamedWithTheReason) {
  // A regular file given as the state folder makes creating the lock file's folder fail.
  const fs::path blocker = folder_ / "not-a-folder";
  std::ofstream(blocker) << "x";
  const fs::path elsewhere = folder_ / "elsewhere";
  std::ofstream(elsewhere) << "x";
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  } cases[] = {
      {"state folder under a file",
       [&] {
         unsetenv("XDG_RUNTIME_DIR");
         setenv("XDG_STATE_HOME", blocker.c_str(), 1);
       },
       "Not a directory"},
      {"lock file is a symbolic link",
       [&] {
         setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
         // A symbolic link placed at the lock path is refused, not followed to the file it points
         // to.
         fs::create_symlink(elsewhere, folder_ / "lumaflash-update.lock");
       },
       "Too many levels of symbolic links"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    std::string why;
    lf::UpdateLock::Refusal refusal = lf::UpdateLock::Refusal::kNone;
    EXPECT_EQ(lf::UpdateLock::TryAcquire(&why, &refusal), nullptr);
    // The failure must be told apart from a lock held by another update (kBusy).
    EXPECT_EQ(refusal, lf::UpdateLock::Refusal::kFailed) << "not another update running";
    // The reason names the lock path in force for the current environment.
    EXPECT_NE(why.find(lf::UpdateLock::LockFilePath().string()), std::string::npos) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

}  // namespace
