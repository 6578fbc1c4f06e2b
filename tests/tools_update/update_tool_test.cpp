// lumaflash-update as a user runs it: the real executable, copied into a temporary folder,
// with its own runtime folder for the update lock, on the emulated monitor (with and
// without a state file) and on the real bus of the test machine, which has no monitor.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/result_codes.h"
#include "session/emulated_session.h"
#include "session/update_lock.h"
#include "tests/support/other_user.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace {

namespace fs = std::filesystem;
using lf::TextLanguage;

// The version the emulated monitor reports after the sample update: the sample's target
// "100100000010010" with the unchanged middle word taken from the monitor (10001).
constexpr const char* kSampleResultVersion = "10010-10001-10010";

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
  std::string out;     // standard output alone
};

std::string Text(std::uint16_t id, TextLanguage language = TextLanguage::kEnglish) {
  return lf::LoadText(id, language);
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string ReadFile(const fs::path& path) {
  std::string bytes;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
      bytes.append(buffer, n);
    }
    std::fclose(file);
  }
  return bytes;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class UpdateToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-update-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    tool_ = folder_ / "lumaflash-update";
    fs::copy_file(LF_UPDATE_TOOL, tool_);
    stateFile_ = folder_ / "demo" / "monitor.state";
    fs::create_directory(folder_ / "demo");
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  std::string Environment(const std::string& language) const {
    return "env LANGUAGE=" + language + " XDG_RUNTIME_DIR=" + Quoted(folder_) +
           " XDG_STATE_HOME=" + Quoted(folder_ / "state") + " ";
  }

  // Runs the tool with standard input from /dev/null (no terminal).
  ToolRun Run(const std::string& arguments, const std::string& language = "en") {
    const fs::path err = folder_ / "stderr.txt";
    const std::string command =
        Environment(language) + Quoted(tool_) + " " + arguments + " </dev/null 2>" + Quoted(err);
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      return run;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      run.out.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errors(err);
    std::string line;
    run.output = run.out;
    while (std::getline(errors, line)) {
      run.output += line + "\n";
    }
    return run;
  }

  // Starts the tool, reads its output until `until` shows, then sends `signal`; the rest of
  // the output and the exit status (or -signal when the signal ended it).
  ToolRun RunUntil(const std::string& arguments, const std::string& until, int signal) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    if (child == 0) {
      dup2(pipeFds[1], STDOUT_FILENO);
      dup2(pipeFds[1], STDERR_FILENO);
      close(pipeFds[0]);
      const std::string command =
          "exec " + Environment("en") + Quoted(tool_) + " " + arguments + " </dev/null";
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipeFds[1]);
    ToolRun run;
    bool signalled = false;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) {
      run.output.append(buffer, static_cast<std::size_t>(n));
      if (!signalled && Contains(run.output, until)) {
        kill(child, signal);
        signalled = true;
      }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    EXPECT_TRUE(signalled) << run.output;
    return run;
  }

  // The emulated monitor's record lives in the user's state folder, in a folder of its own
  // named after the state file; empty when there is none.
  fs::path RecordOfState() const {
    const fs::path record = RecordFolderOf(stateFile_) / ".backup";
    return fs::exists(record) ? record : fs::path();
  }
  bool RecordBesideState() const { return !RecordOfState().empty(); }
  // The record folder of a state file as the tool finds it with this test's state folder.
  fs::path RecordFolderOf(const fs::path& state) const {
    setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
    const fs::path record = lf::EmulatedSession::RecordFolder(state);
    unsetenv("XDG_STATE_HOME");
    return record;
  }
  bool RecordBesideTool() const { return fs::exists(folder_ / ".backup"); }

  std::string Emulated() const { return "--emulated=" + Quoted(stateFile_) + " "; }

  fs::path folder_;
  fs::path tool_;
  fs::path stateFile_;
};

std::string CompleteText(TextLanguage language) {
  return lf::FormatText(lf::LoadText(501, language), {std::string_view(kSampleResultVersion)});
}

TEST_F(UpdateToolTest, HelpListsTheOptionsAndExitStatusesInEitherLanguage) {
  for (const auto& [language, catalogue] :
       {std::pair{"en", TextLanguage::kEnglish}, std::pair{"ja", TextLanguage::kJapanese}}) {
    for (const char* help : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(language) + " " + help);
      const ToolRun run = Run(help, language);
      EXPECT_EQ(run.exitCode, 0) << run.output;
      EXPECT_TRUE(Contains(run.out, Text(1161, catalogue))) << run.out;
      for (const char* option : {"--emulated[=STATE_FILE]", "--list", "--discard-interrupted",
                                 "--yes", "--json", "--check", "--serial", "--all", "--from"}) {
        EXPECT_TRUE(Contains(run.out, option)) << option;
      }
    }
  }
}

TEST_F(UpdateToolTest, UsageErrorsExitWithTwoAndSayWhatIsWrongInTheUsersLanguage) {
  constexpr std::uint16_t kSeeHelp = 1180;
  constexpr std::uint16_t kFileRequired = 1181;
  constexpr std::uint16_t kTakesNoFile = 1182;
  constexpr std::uint16_t kNotTogether = 1183;
  constexpr std::uint16_t kNotExpected = 1184;
  const struct {
    const char* arguments;
    std::uint16_t reason;
    const char* named;  // what the reason names
    const char* other;  // what it names second, if anything
  } cases[] = {
      {"", kFileRequired, nullptr, nullptr},
      {"--emulated", kFileRequired, nullptr, nullptr},
      {"--frobnicate x.pnu", kNotExpected, "--frobnicate", nullptr},
      {"a.pnu b.pnu", kNotExpected, "b.pnu", nullptr},
      {"--list x.pnu", kTakesNoFile, "--list", nullptr},
      {"--list --yes", kNotTogether, "--yes", "--list"},
      {"--list --discard-interrupted", kNotTogether, "--list", "--discard-interrupted"},
      {"--discard-interrupted --json", kNotTogether, "--json", "--discard-interrupted"},
      {"--emulated STATE x.pnu", kNotExpected, "x.pnu", nullptr},  // a state file takes '='
      {"--check", kFileRequired, nullptr, nullptr},
      {"--all --serial 20260001 x.pnu", kNotTogether, "--all", "--serial"},
      {"--from . x.pnu", kNotTogether, "--from", "FILE.pnu"},
      {"--list --check", kNotTogether, "--check", "--list"},
      {"--list --serial 20260001", kNotTogether, "--serial", "--list"},
      {"--discard-interrupted --all", kNotTogether, "--all", "--discard-interrupted"},
  };
  for (const auto& [language, catalogue] :
       {std::pair{"en", TextLanguage::kEnglish}, std::pair{"ja", TextLanguage::kJapanese}}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(language) + " " + c.arguments);
      const ToolRun run = Run(c.arguments, language);
      EXPECT_EQ(run.exitCode, 2) << run.output;
      const std::string reason = Text(c.reason, catalogue);
      const std::string said = c.other != nullptr   ? lf::FormatText(reason, {c.named, c.other})
                               : c.named != nullptr ? lf::FormatText(reason, {c.named})
                                                    : reason;
      EXPECT_TRUE(Contains(run.output, "lumaflash-update: " + said + "\n")) << run.output;
      EXPECT_TRUE(Contains(run.output, Text(kSeeHelp, catalogue))) << run.output;
      EXPECT_FALSE(RecordBesideTool());
    }
  }
}

TEST_F(UpdateToolTest, SampleUpdatesTheEmulatedMonitorPhaseByPhaseInEitherLanguage) {
  for (const auto& [language, catalogue] :
       {std::pair{"en", TextLanguage::kEnglish}, std::pair{"ja", TextLanguage::kJapanese}}) {
    SCOPED_TRACE(language);
    const ToolRun run = Run("--emulated " + Quoted(LF_SAMPLE_PNU), language);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Contains(run.output, CompleteText(catalogue))) << run.output;
    EXPECT_TRUE(Contains(run.output, Text(1104, catalogue))) << run.output;
    // Without a terminal: one line per phase, in the order the update goes through them.
    std::size_t at = 0;
    for (int phase = 1170; phase <= 1177; ++phase) {
      at = run.output.find(Text(static_cast<std::uint16_t>(phase), catalogue), at);
      EXPECT_NE(at, std::string::npos) << phase << "\n" << run.output;
    }
    EXPECT_TRUE(Contains(run.output, Text(1140, catalogue) + ": 100%")) << run.output;
    EXPECT_FALSE(RecordBesideTool()) << "an emulated record never lands where a real one does";
  }
}

TEST_F(UpdateToolTest, NoMonitorOnTheRealBusIsSaidWithWhatToCheckNeverComplete) {
  for (const auto& [language, catalogue] :
       {std::pair{"en", TextLanguage::kEnglish}, std::pair{"ja", TextLanguage::kJapanese}}) {
    SCOPED_TRACE(language);
    const ToolRun run = Run(Quoted(LF_SAMPLE_PNU), language);
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_TRUE(Contains(run.output, Text(1102, catalogue))) << run.output;
    EXPECT_FALSE(Contains(run.output, CompleteText(catalogue))) << run.output;
    EXPECT_FALSE(RecordBesideTool());
  }
}

TEST_F(UpdateToolTest, AnotherUpdateRunningIsRefused) {
  setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  auto held = lf::UpdateLock::TryAcquire(nullptr);
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_NE(held, nullptr);
  for (const char* arguments : {"--emulated", "--list", "--discard-interrupted"}) {
    SCOPED_TRACE(arguments);
    const ToolRun run = Run(std::string(arguments) + " " +
                            (Contains(arguments, "emulated") ? Quoted(LF_SAMPLE_PNU) : ""));
    EXPECT_EQ(run.exitCode, 4) << run.output;
    EXPECT_TRUE(Contains(run.output, Text(1100))) << run.output;
  }
}

// The sample made into a file for the model PV410: the model is the plaintext's text field
// after its two-byte kind.
fs::path OtherModelSample(const fs::path& folder) {
  const fs::path plain = folder / "sample.plain";
  const fs::path other = folder / "pv410.pnu";
  const std::string pnutool = Quoted(LF_PNUTOOL);
  EXPECT_EQ(
      std::system((pnutool + " decrypt " + Quoted(LF_SAMPLE_PNU) + " " + Quoted(plain)).c_str()),
      0);
  std::fstream bytes(plain, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekp(2);
  bytes.write("PV410\0", 6);
  bytes.close();
  EXPECT_EQ(std::system((pnutool + " encrypt " + Quoted(plain) + " " + Quoted(other)).c_str()), 0);
  return other;
}

// A lock that cannot be taken is no other update: its own status, the lock file and why.
TEST_F(UpdateToolTest, ALockThatCannotBeTakenEndsWithEightAndTheReason) {
  fs::create_symlink(folder_ / "elsewhere", folder_ / "lumaflash-update.lock");
  for (const char* arguments : {"--emulated --list", "--discard-interrupted"}) {
    SCOPED_TRACE(arguments);
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 8) << run.output;
    EXPECT_TRUE(Contains(run.output, (folder_ / "lumaflash-update.lock").string())) << run.output;
    EXPECT_TRUE(Contains(run.output, "Too many levels of symbolic links")) << run.output;
    EXPECT_FALSE(Contains(run.output, Text(1100))) << run.output;
  }
  EXPECT_FALSE(fs::exists(folder_ / "elsewhere"));
}

// Started with standard output closed, the tool never writes its progress into the first
// file it opens (the lock).
TEST_F(UpdateToolTest, AClosedStandardOutputTakesNoFilesPlace) {
  const std::string command = Environment("en") + Quoted(tool_) + " --emulated " +
                              Quoted(LF_SAMPLE_PNU) + " </dev/null >&- 2>/dev/null";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fs::file_size(folder_ / "lumaflash-update.lock"), 0u);
}

TEST_F(UpdateToolTest, RefusedFilesEndWithTheirMessageCodeAndDetailLine) {
  const struct {
    const char* name;
    fs::path file;
    int textId;
    const char* code;
    const char* detail;  // the line after the code names the file and what was wrong
  } cases[] = {
      {"missing file", folder_ / "missing.pnu", 550, "0x80000011", "The file does not exist."},
      {"a folder", folder_, 550, "0x80000011", "The path is a folder, not a file."},
      {"not a regular file", "/dev/zero", 550, "0x80000011", "The path is not a regular file"},
      {"not an update file", LF_UPDATE_TOOL, 551, "0x80000012",
       "The file's checksum does not match"},
      {"another model", OtherModelSample(folder_), 552, "0x80000005",
       "The file is for model PV410; this monitor is KT304A."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = Run(Emulated() + Quoted(c.file));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Contains(run.output, Text(static_cast<std::uint16_t>(c.textId)))) << run.output;
    EXPECT_TRUE(Contains(run.output, c.code)) << run.output;
    const std::string detail = std::string("Result code: ") + c.code;
    EXPECT_TRUE(Contains(run.output, detail + " (")) << run.output;
    EXPECT_TRUE(Contains(run.output, "; File: " + c.file.string() + "; " + c.detail)) << run.output;
    // The run changed setting 54 and recorded it; closing puts it back and removes the file.
    EXPECT_FALSE(RecordBesideState());
  }
}

// Killed in the middle (SIGKILL: nothing of the program runs afterwards), the emulated
// monitor and its record stay as a real monitor's would: the next run resumes the update
// from the record, and the one after finds the sample already applied.
TEST_F(UpdateToolTest, AKilledDemoResumesFromItsStateFile) {
  const ToolRun killed = RunUntil(Emulated() + Quoted(LF_SAMPLE_PNU), Text(1173), SIGKILL);
  EXPECT_EQ(killed.exitCode, -SIGKILL) << killed.output;
  EXPECT_TRUE(RecordBesideState());

  const ToolRun resumed = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.output;
  // The kill comes when this test reads the phase line, which on a busy machine can be
  // after the monitor has restarted with the new firmware: the next start then finds the
  // update finished instead of resuming it. Before the restart the monitor is certainly
  // still in its loader, and only a resume can finish the update.
  if (!Contains(killed.output, Text(1175))) {
    EXPECT_TRUE(
        Contains(resumed.output, lf::FormatText(Text(1125), {std::string_view(LF_SAMPLE_PNU)})))
        << resumed.output;
  }
  EXPECT_TRUE(Contains(resumed.output, CompleteText(TextLanguage::kEnglish))) << resumed.output;
  EXPECT_FALSE(RecordBesideState());

  const ToolRun again = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(again.exitCode, 6) << again.output;
  EXPECT_TRUE(Contains(again.output, Text(553))) << again.output;
}

// Ctrl-C stops the demo cooperatively at the next exchange: exit 130, the record stays and
// says how to go on; the monitor's state was saved at the exit.
TEST_F(UpdateToolTest, CtrlCStopsTheDemoLeavingARecordTheNextRunResumes) {
  const ToolRun stopped = RunUntil(Emulated() + Quoted(LF_SAMPLE_PNU), Text(1172), SIGINT);
  EXPECT_EQ(stopped.exitCode, 130) << stopped.output;
  EXPECT_TRUE(
      Contains(stopped.output, lf::FormatText(Text(1307), {std::string_view(stateFile_.string())})))
      << stopped.output;
  EXPECT_TRUE(RecordBesideState());
  const ToolRun resumed = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.output;
  EXPECT_TRUE(Contains(resumed.output, CompleteText(TextLanguage::kEnglish))) << resumed.output;
}

TEST_F(UpdateToolTest, AClosedPipeDoesNotEndTheUpdate) {
  const std::string command = "bash -c \"" + Environment("en") + Quoted(tool_) + " " + Emulated() +
                              Quoted(LF_SAMPLE_PNU) + " </dev/null 2>/dev/null | head -c 1 " +
                              ">/dev/null; exit \\${PIPESTATUS[0]}\"";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(RecordBesideState()) << "the update went on to its end";
}

TEST_F(UpdateToolTest, DiscardInterruptedShowsTheRecordAsksAndRemovesIt) {
  const ToolRun none = Run(Emulated() + "--discard-interrupted");
  EXPECT_EQ(none.exitCode, 0) << none.output;
  EXPECT_TRUE(Contains(none.output, Text(1112))) << none.output;

  RunUntil(Emulated() + Quoted(LF_SAMPLE_PNU), Text(1173), SIGKILL);
  ASSERT_TRUE(RecordBesideState());
  for (const auto& [language, catalogue] :
       {std::pair{"en", TextLanguage::kEnglish}, std::pair{"ja", TextLanguage::kJapanese}}) {
    SCOPED_TRACE(language);
    const ToolRun refused = Run(Emulated() + "--discard-interrupted", language);
    EXPECT_EQ(refused.exitCode, 5) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "KT304A")) << refused.output;
    EXPECT_TRUE(Contains(refused.output, Text(1117, catalogue))) << refused.output;
    EXPECT_TRUE(Contains(refused.output, Text(1110, catalogue))) << refused.output;
    EXPECT_TRUE(RecordBesideState());
  }
  const ToolRun given = Run(Emulated() + "--discard-interrupted --yes");
  EXPECT_EQ(given.exitCode, 0) << given.output;
  EXPECT_TRUE(Contains(given.output, Text(1121))) << given.output;
  EXPECT_FALSE(RecordBesideState());
}

// A file of the user's where the record belongs is moved aside, never deleted, and the
// update runs afresh; what cannot be moved aside stops the run, which names the way out
// with the state file the record belongs to.
TEST_F(UpdateToolTest, AFileThatIsNotARecordIsMovedAsideOrNamesTheWayOut) {
  setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
  const fs::path record = lf::EmulatedSession::RecordFolder(stateFile_) / ".backup";
  unsetenv("XDG_STATE_HOME");
  fs::create_directories(record.parent_path());
  std::ofstream(record) << "my notes\n";
  const ToolRun moved = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(moved.exitCode, 0) << moved.output;
  EXPECT_TRUE(Contains(moved.output, record.string())) << moved.output;
  fs::path kept;
  for (const auto& entry : fs::directory_iterator(record.parent_path())) {
    if (entry.path().filename().string().starts_with(".backup.unreadable-")) {
      kept = entry.path();
    }
  }
  ASSERT_FALSE(kept.empty()) << moved.output;
  EXPECT_TRUE(Contains(moved.output, kept.string())) << moved.output;
  std::ostringstream notes;
  notes << std::ifstream(kept).rdbuf();
  EXPECT_EQ(notes.str(), "my notes\n");

  fs::create_directories(record);
  const ToolRun refused = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(refused.exitCode, 1) << refused.output;
  EXPECT_TRUE(Contains(refused.output, record.string())) << refused.output;
  EXPECT_TRUE(
      Contains(refused.output, lf::FormatText(Text(1306), {std::string_view(stateFile_.string())})))
      << refused.output;
  EXPECT_TRUE(fs::is_directory(record));
}

// A record planted beside the state file by another user (the state file in a folder
// everyone may write) is never read: the emulated record lives in the user's own folder.
TEST_F(UpdateToolTest, ARecordPlantedBesideTheStateFileIsNeverRead) {
  const lf::testing::OtherUser other;
  if (!other.Available()) {
    GTEST_SKIP() << other.WhyNot();
  }
  const fs::path shared = folder_ / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(01777));
  fs::permissions(folder_, fs::perms(0755));
  stateFile_ = shared / "monitor.state";
  ASSERT_EQ(other.Run("cp " + Quoted(LF_SAMPLE_PNU) + " " + Quoted(shared / ".backup")), 0);
  const ToolRun run = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Contains(run.output, CompleteText(TextLanguage::kEnglish))) << run.output;
  EXPECT_FALSE(Contains(run.output, (shared / ".backup").string())) << run.output;
  struct stat planted {};
  ASSERT_EQ(lstat((shared / ".backup").c_str(), &planted), 0);
  EXPECT_EQ(planted.st_uid, other.uid()) << "left as the other user made it";
}

TEST_F(UpdateToolTest, ListShowsTheMonitorAsLinesOrJson) {
  const ToolRun lines = Run("--emulated --list");
  EXPECT_EQ(lines.exitCode, 0) << lines.output;
  EXPECT_TRUE(Contains(lines.out, "KT304A (S/N:20260001)  10002-10001-10003  normal")) << lines.out;

  const ToolRun json = Run("--emulated --list --json");
  EXPECT_EQ(json.exitCode, 0) << json.output;
  const nlohmann::json list = nlohmann::json::parse(json.out);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["model"], "KT304A");
  EXPECT_EQ(list[0]["serial"], "20260001");
  EXPECT_EQ(list[0]["version"], "10002-10001-10003");
  EXPECT_EQ(list[0]["mode"], "normal");
  EXPECT_FALSE(list[0]["path"].get<std::string>().empty());
}

TEST_F(UpdateToolTest, JsonSummaryIsTheOnlyThingOnStandardOutput) {
  const ToolRun updated = Run("--emulated --json " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(updated.exitCode, 0) << updated.output;
  const nlohmann::json summary = nlohmann::json::parse(updated.out);
  EXPECT_EQ(summary["result"], "0x00000000");
  EXPECT_EQ(summary["version_before"], "10002-10001-10003");
  EXPECT_EQ(summary["version_after"], kSampleResultVersion);
  EXPECT_EQ(summary["monitor"]["model"], "KT304A");
  EXPECT_EQ(summary["stage"], 1000);

  EXPECT_EQ(summary["already_applied"], false);

  const ToolRun failed = Run("--emulated --json " + Quoted(folder_ / "missing.pnu"));
  EXPECT_EQ(failed.exitCode, 1) << failed.output;
  const nlohmann::json failure = nlohmann::json::parse(failed.out);
  EXPECT_EQ(failure["result"], "0x80000011");
  EXPECT_EQ(failure["message"], Text(550));
  EXPECT_EQ(failure["already_applied"], false);
}

// Applying the same file twice is what a configuration run does on every pass: the second
// time is status 6, not a failure, and the summary says so.
TEST_F(UpdateToolTest, AFileAlreadyAppliedExitsWithSixAndSaysSoInJson) {
  const ToolRun first = Run(Emulated() + "--json " + Quoted(LF_SAMPLE_PNU));
  ASSERT_EQ(first.exitCode, 0) << first.output;
  const ToolRun again = Run(Emulated() + "--json " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(again.exitCode, 6) << again.output;
  const nlohmann::json summary = nlohmann::json::parse(again.out);
  EXPECT_EQ(summary["already_applied"], true);
  EXPECT_EQ(summary["result"], "0x80000024");
  EXPECT_EQ(summary["version_before"], kSampleResultVersion);
  EXPECT_EQ(summary["message"], Text(553));
  EXPECT_FALSE(RecordBesideState());
}

// Two state files: two monitors on one bus, told apart by their serial numbers. The tool
// never guesses between them; --check reads without changing either state file.
TEST_F(UpdateToolTest, TwoEmulatedMonitorsAreChosenBySerialNeverGuessed) {
  fs::create_directory(folder_ / "second");
  const fs::path second = folder_ / "second" / "monitor.state";
  const std::string both = Emulated() + "--emulated=" + Quoted(second) + " ";
  ASSERT_EQ(Run(both + "--list").exitCode, 0);
  const std::string firstBefore = ReadFile(stateFile_);
  const std::string secondBefore = ReadFile(second);

  for (const char* arguments : {"", "--check ", "--discard-interrupted"}) {
    SCOPED_TRACE(arguments);
    const bool takesFile = std::string(arguments) != "--discard-interrupted";
    const ToolRun guessed =
        Run(both + arguments + (takesFile ? Quoted(LF_SAMPLE_PNU) : std::string()));
    EXPECT_EQ(guessed.exitCode, 7) << guessed.output;
    EXPECT_TRUE(Contains(guessed.output, "KT304A (S/N:20260002)")) << guessed.output;
    EXPECT_TRUE(Contains(guessed.output, Text(1501))) << guessed.output;
  }
  const ToolRun missing = Run(both + "--check --serial 20269999 " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(missing.exitCode, 3) << missing.output;

  const ToolRun checked = Run(both + "--check --json --serial 20260002 " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
  const nlohmann::json verdict = nlohmann::json::parse(checked.out);
  EXPECT_EQ(verdict["would_apply"], true);
  EXPECT_EQ(verdict["monitor"]["serial"], "20260002");
  EXPECT_EQ(verdict["version_after"], kSampleResultVersion);
  EXPECT_EQ(ReadFile(stateFile_), firstBefore);
  EXPECT_EQ(ReadFile(second), secondBefore);
  EXPECT_FALSE(RecordBesideState());
  EXPECT_FALSE(fs::exists(RecordFolderOf(second) / ".backup"));

  const ToolRun updated = Run(both + "--json --serial 20260002 " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(updated.exitCode, 0) << updated.output;
  EXPECT_EQ(ReadFile(stateFile_), firstBefore) << "only the chosen monitor is written";
  const ToolRun all = Run(both + "--all --json " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(all.exitCode, 0) << all.output;
  const nlohmann::json each = nlohmann::json::parse(all.out);
  ASSERT_EQ(each.size(), 2u);
  EXPECT_EQ(each[0]["result"], "0x00000000");
  EXPECT_EQ(each[1]["already_applied"], true);
  EXPECT_EQ(Run(both + "--all " + Quoted(LF_SAMPLE_PNU)).exitCode, 6);
}

// An update of the second monitor killed while it runs its loader: its record lives beside
// its own state file, --serial finds it again although the loader does not show the serial
// number, and the first monitor's record folder stays empty.
TEST_F(UpdateToolTest, AnInterruptedUpdateOfTheSecondMonitorResumesBySerial) {
  fs::create_directory(folder_ / "second");
  const fs::path second = folder_ / "second" / "monitor.state";
  const std::string both = Emulated() + "--emulated=" + Quoted(second) + " ";
  ASSERT_EQ(Run(both + "--list").exitCode, 0);
  const std::string firstBefore = ReadFile(stateFile_);

  RunUntil(both + "--serial 20260002 " + Quoted(LF_SAMPLE_PNU), Text(1173), SIGKILL);
  ASSERT_TRUE(fs::exists(RecordFolderOf(second) / ".backup"));
  EXPECT_FALSE(RecordBesideState());
  const ToolRun none = Run(both + "--discard-interrupted --serial 20260001");
  EXPECT_EQ(none.exitCode, 0) << none.output;
  EXPECT_TRUE(Contains(none.output, Text(1112))) << none.output;

  const ToolRun resumed = Run(both + "--serial 20260002 " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(resumed.exitCode, 0) << resumed.output;
  EXPECT_TRUE(Contains(resumed.output, CompleteText(TextLanguage::kEnglish))) << resumed.output;
  EXPECT_FALSE(fs::exists(RecordFolderOf(second) / ".backup"));
  EXPECT_EQ(ReadFile(stateFile_), firstBefore);
}

TEST_F(UpdateToolTest, TwoStateFilesInOneFolderAreRefused) {
  const std::string both =
      Emulated() + "--emulated=" + Quoted(stateFile_.parent_path() / "other.state") + " ";
  const ToolRun run = Run(both + "--list");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "needs a folder of its own")) << run.output;
}

TEST_F(UpdateToolTest, AStateFileThatIsNotAMonitorsIsRefusedAndLeftAlone) {
  std::ofstream(stateFile_) << "notes";
  const ToolRun run = Run(Emulated() + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_TRUE(Contains(run.output, "not an emulated monitor's state")) << run.output;
  EXPECT_EQ(fs::file_size(stateFile_), 5u);
}

TEST_F(UpdateToolTest, EveryUpdateIsInTheHistoryWhichSkipsADamagedLine) {
  const ToolRun empty = Run("--history");
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_TRUE(Contains(empty.output, "No update is recorded")) << empty.output;
  EXPECT_EQ(Run(Emulated() + Quoted(LF_SAMPLE_PNU)).exitCode, 0);
  EXPECT_EQ(Run(Emulated() + Quoted(folder_ / "missing.pnu")).exitCode, 1);
  const fs::path history = folder_ / "state" / "lumaflash" / "history.jsonl";
  std::ofstream(history, std::ios::app) << "{\"started\": \n";

  const ToolRun listed = Run("--history --json");
  EXPECT_EQ(listed.exitCode, 0);
  EXPECT_TRUE(Contains(listed.output, "line 3: not a JSON object")) << listed.output;
  const auto entries = nlohmann::json::parse(listed.out);
  ASSERT_EQ(entries.size(), 2u) << listed.out;
  EXPECT_EQ(entries[0]["result"], "0x00000000");
  EXPECT_EQ(entries[0]["monitor"], "emulated");
  EXPECT_EQ(entries[0]["serial"], "20260001");
  EXPECT_EQ(entries[0]["version_after"], kSampleResultVersion);
  EXPECT_EQ(entries[0]["file"]["name"], "sample.pnu");
  EXPECT_EQ(entries[0]["file"]["size"], fs::file_size(LF_SAMPLE_PNU));
  EXPECT_EQ(entries[0]["stage"], 1000);
  EXPECT_EQ(entries[1]["file"]["name"], "missing.pnu");
  EXPECT_NE(entries[1]["result"], "0x00000000");
  EXPECT_FALSE(entries[1]["message"].get<std::string>().empty());

  const ToolRun lines = Run("--history");
  EXPECT_TRUE(Contains(lines.out, "KT304A, serial 20260001: ")) << lines.out;
  EXPECT_TRUE(Contains(lines.out, "-> " + std::string(kSampleResultVersion))) << lines.out;
}

TEST_F(UpdateToolTest, ALoggedUpdateReplaysAndALogOfAnotherFileIsRefused) {
  const fs::path log = folder_ / "update.log";
  EXPECT_EQ(Run(Emulated() + "--log=" + Quoted(log) + " " + Quoted(LF_SAMPLE_PNU)).exitCode, 0);
  const ToolRun replayed = Run("--replay=" + Quoted(log) + " " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(replayed.exitCode, 0) << replayed.output;
  EXPECT_TRUE(Contains(replayed.output, "every request equals the logged one")) << replayed.output;

  const fs::path other = folder_ / "other.pnu";
  fs::copy_file(LF_SAMPLE_PNU, other);
  std::ofstream(other, std::ios::app) << "x";
  const ToolRun refused = Run("--replay=" + Quoted(log) + " " + Quoted(other));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Contains(refused.output, "is of the update file \"sample.pnu\"")) << refused.output;
  EXPECT_FALSE(Contains(refused.output, "Updating")) << "refused before anything runs";

  std::ofstream(log, std::ios::app) << "{\"op\":\"get\"}\n";
  const ToolRun damaged = Run("--replay=" + Quoted(log) + " " + Quoted(LF_SAMPLE_PNU));
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_TRUE(Contains(damaged.output, ": line ")) << damaged.output;
  EXPECT_TRUE(Contains(damaged.output, "\"handle\" is missing")) << damaged.output;
}

}  // namespace
