// The exchange log written through the observing bus in front of an emulated monitor, and
// read back as a replay reads it: what each line holds, the cap, several runs in one file,
// and the damaged lines the reader refuses by number and field.
#include "session/exchange_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hid/observed_hid_bus.h"
#include "session/exchange_log_reader.h"
#include "sim/emulated_bus.h"

namespace {

namespace fs = std::filesystem;
using lf::LoggedStep;
using lf::hid::TransferResult;

// The identity report of the emulated monitor: ID 1, 32 bytes of serial and model.
constexpr std::uint8_t kIdentityReport = 1;
// The report length is one byte for the report ID plus 32 bytes of serial and model.
constexpr std::size_t kIdentityLength = 33;

class ExchangeLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-exchange-log-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The monitor handle is kept so that tests can unplug it and plug it back in.
    monitor_ = bus_.AddMonitor();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // Every log gets the same header. Its context callback returns the phase "writing-block" at
  // stage 300, which each logged exchange records.
  std::unique_ptr<lf::ExchangeLog> OpenLog(std::uintmax_t cap = lf::kExchangeLogCapBytes) {
    lf::ExchangeLogHeader header;
    header.tool = "lumaflash-update";
    header.toolVersion = "9.9.9";
    header.emulated = true;
    header.fileName = "sample.pnu";
    header.fileSize = 1234;
    header.fileSha256 = std::string(64, 'a');
    std::string error;
    auto log = lf::ExchangeLog::Open(
        path(), header,
        [] {
          return lf::ExchangeContext{"writing-block", 300};
        },
        &error, cap);
    // EXPECT is used because the helper returns a value; a null log then fails the test at its
    // first use.
    EXPECT_NE(log, nullptr) << error;
    return log;
  }

  std::vector<lf::LoggedRun> ReadBack() {
    std::vector<lf::LoggedRun> runs;
    std::string error;
    EXPECT_TRUE(lf::ReadExchangeLog(path(), &runs, &error)) << error;
    return runs;
  }

  fs::path path() const { return folder_ / "exchanges.log"; }

  fs::path folder_;
  lf::sim::EmulatedBus bus_;
  std::shared_ptr<lf::sim::EmulatedMonitor> monitor_;
};

TEST_F(ExchangeLogTest, EveryListingOpeningAndExchangeReadsBackAsItHappened) {
  auto log = OpenLog();
  lf::hid::ObservedHidBus observed(bus_, *log);
  const std::vector<std::string> paths = observed.ListInterfaces();
  ASSERT_EQ(paths.size(), 1u);
  auto transport = observed.Open(paths[0]);
  ASSERT_NE(transport, nullptr);

  std::vector<std::uint8_t> report(kIdentityLength);
  report[0] = kIdentityReport;
  std::size_t received = 0;
  ASSERT_EQ(transport->GetFeature(report, &received), TransferResult::kOk);
  // Only the bytes the monitor actually returned are kept, not the whole 33-byte buffer.
  const std::vector<std::uint8_t> answered(report.begin(),
                                           report.begin() + static_cast<std::ptrdiff_t>(received));
  // The identity is read-only: the monitor refuses the write, and the log says so.
  ASSERT_EQ(transport->SetFeature(answered), TransferResult::kFailed);
  monitor_->Unplug();
  EXPECT_EQ(transport->GetFeature(report, &received), TransferResult::kNotConnected);
  monitor_->Plug();
  transport = observed.Open(paths[0]);  // the same interface again: its descriptor is known
  log->NoteMonitor("KT304A", "20260001", "100021000110003");

  std::vector<std::uint8_t> descriptor;
  // The descriptor is read from the unobserved bus, so this read does not appear in the log, and
  // it serves as the reference.
  bus_.Open(paths[0])->GetReportDescriptor(&descriptor);
  const auto runs = ReadBack();
  ASSERT_EQ(runs.size(), 1u);
  const lf::LoggedRun& run = runs[0];
  EXPECT_EQ(run.tool, "lumaflash-update");
  EXPECT_TRUE(run.emulated);
  EXPECT_EQ(run.fileName, "sample.pnu");
  EXPECT_EQ(run.fileSize, 1234u);
  // The six steps are: list, open, get, set, the get refused while unplugged, and the second open.
  // NoteMonitor adds a line to the file but no step.
  ASSERT_EQ(run.steps.size(), 6u);
  EXPECT_EQ(run.steps[0].kind, LoggedStep::Kind::kList);
  EXPECT_EQ(run.steps[0].paths, paths);

  const LoggedStep& opened = run.steps[1];
  EXPECT_EQ(opened.kind, LoggedStep::Kind::kOpen);
  EXPECT_TRUE(opened.opened);
  EXPECT_EQ(opened.interface.handle, 1);
  EXPECT_EQ(opened.interface.attributes.productId, 2);
  EXPECT_EQ(opened.interface.descriptor, descriptor);

  const LoggedStep& get = run.steps[2];
  EXPECT_EQ(get.kind, LoggedStep::Kind::kGet);
  EXPECT_EQ(get.number, 1u);
  EXPECT_EQ(get.exchange.length, kIdentityLength);
  EXPECT_EQ(get.exchange.data, answered);
  EXPECT_EQ(get.phase, "writing-block");
  EXPECT_EQ(get.stage, 300);

  EXPECT_EQ(run.steps[3].kind, LoggedStep::Kind::kSet);
  EXPECT_EQ(run.steps[3].exchange.data, answered);
  EXPECT_EQ(run.steps[3].exchange.result, TransferResult::kFailed);
  EXPECT_EQ(run.steps[4].exchange.result, TransferResult::kNotConnected);
  // Exchange numbers count only gets and sets, starting at 1, so the third exchange is 3 even
  // though it is the fifth step.
  EXPECT_EQ(run.steps[4].number, 3u);

  // The second opening repeats no descriptor; the reader carries the first one over.
  EXPECT_EQ(run.steps[5].interface.handle, 2);
  EXPECT_EQ(run.steps[5].interface.descriptor, descriptor);
  std::ifstream in(path());
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    lines.push_back(line);
  }
  // The eight lines are the header, the six steps and the monitor note. Index 2 is the first open,
  // carrying the descriptor, and index 6 is the second open, without one.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_NE(lines[2].find("\"descriptor\""), std::string::npos);
  EXPECT_EQ(lines[6].find("\"descriptor\""), std::string::npos);
  EXPECT_NE(lines[7].find("\"serial\":\"20260001\""), std::string::npos);

  struct stat info {};
  ASSERT_EQ(stat(path().c_str(), &info), 0);
  // The log file is created readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ExchangeLogTest, TheCapEndsTheLogWithANoteAndKeepsItBelowTheCap) {
  constexpr std::uintmax_t kCap = 2000;
  auto log = OpenLog(kCap);
  lf::hid::ObservedHidBus observed(bus_, *log);
  auto transport = observed.Open(observed.ListInterfaces().at(0));
  std::vector<std::uint8_t> report(kIdentityLength);
  // At most 40 identity reads are made; reads stop as soon as the 2000-byte cap is reported
  // reached.
  for (int i = 0; i < 40 && !log->CapReached(); ++i) {
    report[0] = kIdentityReport;
    std::size_t received = 0;
    transport->GetFeature(report, &received);
  }
  EXPECT_TRUE(log->CapReached());
  const auto sizeAtCap = fs::file_size(path());
  EXPECT_LE(sizeAtCap, kCap);
  // An exchange after the cap has been reached adds nothing to the file.
  transport->GetFeature(report, nullptr);
  EXPECT_EQ(fs::file_size(path()), sizeAtCap) << "nothing is written after the note";

  std::ifstream in(path());
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    last = line;
  }
  // The last line is a note naming the size cap, and the reader marks the run as capped.
  EXPECT_NE(last.find("\"op\":\"note\""), std::string::npos) << last;
  EXPECT_NE(last.find("size cap"), std::string::npos) << last;
  EXPECT_TRUE(ReadBack().at(0).capped);
}

TEST_F(ExchangeLogTest, ASecondRunAppendsWithItsOwnHeader) {
  for (int run = 0; run < 2; ++run) {
    auto log = OpenLog();
    lf::hid::ObservedHidBus observed(bus_, *log);
    observed.ListInterfaces();
  }
  const auto runs = ReadBack();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].line, 1);
  EXPECT_EQ(runs[1].line, 3);
  EXPECT_EQ(runs[1].steps.size(), 1u);
}

TEST_F(ExchangeLogTest, ALogThatCannotBeWrittenSaysWhy) {
  lf::ExchangeLogHeader header;
  std::string error;
  // A folder that does not exist cannot take the file, so Open returns null, and the error names
  // the path. No context callback is needed for this.
  EXPECT_EQ(lf::ExchangeLog::Open(folder_ / "missing" / "x.log", header, nullptr, &error), nullptr);
  EXPECT_NE(error.find("missing/x.log"), std::string::npos) << error;
}

// Each case replaces line 3 of a valid log; the refusal names the line and the field.
TEST_F(ExchangeLogTest, DamagedLinesAreRefusedNamingLineAndField) {
  const std::string header =
      R"({"format":"lumaflash-exchange-log","version":1,"tool":"lumaflash-update",)"
      R"("monitor":"real","file":{"name":"a.pnu","size":3,"sha256":"ab"}})";
  const std::string open =
      R"({"op":"open","path":"p","handle":1,"vendor":1,"product":2,"version_number":3,)"
      R"("collection":0,"descriptor":"0600ff"})";
  // The cases cover a missing result, non-hex data, data longer than its length, an id above 255,
  // an unknown result, an open without a descriptor, an unknown op, paths that are not a list, a
  // line cut short, a wrong format and a wrong version.
  const struct {
    const char* line;
    const char* expected;
  } cases[] = {
      {R"({"op":"get","handle":1,"id":1,"length":4,"data":"01ff"})", "\"result\" is missing"},
      {R"({"n":1,"op":"set","handle":1,"id":1,"data":"01zz","result":"ok"})",
       "\"data\" is not hex bytes"},
      {R"({"n":1,"op":"get","handle":1,"id":1,"length":1,"data":"0102","result":"ok",)"
       R"("phase":"none","stage":100})",
       "\"data\" is longer than \"length\""},
      {R"({"n":1,"op":"get","handle":1,"id":300,"length":4,"data":"","result":"ok"})",
       "\"id\" is not a whole number from 0 to 255"},
      {R"({"n":1,"op":"set","handle":1,"id":1,"data":"01","result":"maybe"})", "\"result\" is not"},
      {R"({"op":"open","path":"q","handle":2,"vendor":1,"product":2,"version_number":3,)"
       R"("collection":0})",
       "\"descriptor\" is missing"},
      {R"({"op":"jump"})", "\"op\" is not"},
      {R"({"op":"list","paths":"p"})", "\"paths\" is not a list"},
      {R"({"op":"list","paths":[)", "not a JSON object"},
      {R"({"format":"something-else","version":1})", "\"format\" is not"},
      {R"({"format":"lumaflash-exchange-log","version":2})", "\"version\" is not 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::ofstream(path()) << header << "\n" << open << "\n" << c.line << "\n";
    std::vector<lf::LoggedRun> runs;
    std::string error;
    EXPECT_FALSE(lf::ReadExchangeLog(path(), &runs, &error));
    EXPECT_NE(error.find(": line 3: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  std::ofstream(path()) << open << "\n";
  std::vector<lf::LoggedRun> runs;
  std::string error;
  EXPECT_FALSE(lf::ReadExchangeLog(path(), &runs, &error));
  EXPECT_NE(error.find("line 1: the log does not start with its header line"), std::string::npos)
      << error;
}

}  // namespace
