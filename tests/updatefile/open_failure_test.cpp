// Why a refused file cannot be opened: each reason from the smallest fixture that shows it.
#include "updatefile/open_failure.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace lf {
namespace {

// Each test gets a folder under the temp directory named by the process id, so two test processes
// never share fixtures. TearDown uses the error_code overloads, so a locked.pnu that this test
// never made does not throw.
class OpenFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("open_failure_test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::permissions(folder_ / "locked.pnu", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored_);
    std::filesystem::remove_all(folder_, ignored_);
  }
  // Writes `size` bytes of 'x'. The temporary stream is closed at the end of the statement, so the
  // file is complete before its path is returned.
  std::filesystem::path File(const char* name, std::size_t size) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path) << std::string(size, 'x');
    return path;
  }

  std::filesystem::path folder_;
  std::error_code ignored_;
};

TEST_F(OpenFailureTest, NamesTheReason) {
  const std::filesystem::path fifo = folder_ / "fifo.pnu";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path link = folder_ / "dangling.pnu";
  // The target "gone" is never created, so the link dangles.
  std::filesystem::create_symlink(folder_ / "gone", link);
  struct Case {
    const char* what;
    std::filesystem::path path;
    OpenFailure expected;
  };
  // The limit passed below is 16 bytes and it is inclusive: 16 bytes open with kNone, 17 give
  // kTooLarge. A path that passes through a regular file counts as missing, as do a dangling link
  // and an empty path.
  const Case cases[] = {
      {"missing", folder_ / "missing.pnu", OpenFailure::kMissing},
      {"a file as a folder on the way", File("plain", 1) / "x.pnu", OpenFailure::kMissing},
      {"a link to nothing", link, OpenFailure::kMissing},
      {"empty path", {}, OpenFailure::kMissing},
      {"folder", folder_, OpenFailure::kFolder},
      {"named pipe (never opened: it would block)", fifo, OpenFailure::kNotRegular},
      {"device node", "/dev/null", OpenFailure::kNotRegular},
      {"one byte over the limit", File("large.pnu", 17), OpenFailure::kTooLarge},
      {"at the limit it opens", File("limit.pnu", 16), OpenFailure::kNone},
  };
  for (const Case& c : cases) {
    // Labels any failure inside the loop with the case's description.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DiagnoseOpenFailure(c.path, 16).kind, c.expected);
  }
}

// Root reads a file of mode 000: as root the look is taken by a child that has become
// the unprivileged user "nobody" (65534).
TEST_F(OpenFailureTest, PermissionDenied) {
  const std::filesystem::path locked = File("locked.pnu", 4);
  std::filesystem::permissions(locked, std::filesystem::perms::none,
                               std::filesystem::perm_options::replace);
  // Mode 000 alone denies the read to an ordinary user. Root passes permission bits, so root needs
  // the forked child below.
  if (::geteuid() != 0) {
    const OpenFailureReason reason = DiagnoseOpenFailure(locked, 16);
    EXPECT_EQ(reason.kind, OpenFailure::kPermissionDenied);
    EXPECT_EQ(reason.error, EACCES);
    return;
  }
  // Lets others search the folder, so the child running as nobody reaches the file and the denial
  // comes from the file's own mode.
  std::filesystem::permissions(folder_, std::filesystem::perms::others_exec,
                               std::filesystem::perm_options::add);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr gid_t kNobody = 65534;
    // The groups and the gid are dropped before the uid, because after setuid the process may no
    // longer change them. Exit 100 means the switch failed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(100);
    }
    // The child leaves by _exit, so it runs no atexit handlers and flushes no stdio. Its verdict
    // is carried only in the exit status.
    const OpenFailureReason reason = DiagnoseOpenFailure(locked, 16);
    ::_exit(reason.kind == OpenFailure::kPermissionDenied && reason.error == EACCES ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit status 100 is the child's "could not become nobody", which skips the test rather than
  // failing it.
  if (WEXITSTATUS(status) == 100) {
    GTEST_SKIP() << "cannot become the user nobody here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "as nobody, a file of mode 000 is permission denied";
}

}  // namespace
}  // namespace lf
