/*
 * Keeps one fixture per process: on first Get it makes a private folder, writes into it the
 * three-image update file matching the seed monitor, and removes the folder when the process ends.
 * RunPrograms deletes any backup file, then runs the host road kRuns times, calling startRun
 * before each run. After each run it checks that the result code is in the table and that any
 * backup left on disk loads. Every failed check goes through Fail and aborts, so the fuzzer sees a
 * crash.
 */
#include "fuzz/hostile_monitor/road_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "base/result_codes.h"
#include "fuzz/hostile_monitor/host_road.h"
#include "fuzz/hostile_monitor/presentations.h"
#include "tests/transfer/package_writer.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_file_store.h"

namespace lf::fuzz {

namespace {

// Prints the formatted result code with the message and aborts; it never returns.
[[noreturn]] void Fail(const char* what, ResultCode code) {
  char text[11];
  FormatResultCode(code, text);
  std::fprintf(stderr, "hostile monitor: %s (%s)\n", what, text);
  std::abort();
}

std::filesystem::path PrivateFolder() {
  // Memory-backed when there is one: the backup file is synced on every save.
  std::error_code error;
  std::filesystem::path base = "/dev/shm";
  // Falls back to the system temp directory when /dev/shm is not a directory or cannot be checked.
  if (!std::filesystem::is_directory(base, error)) {
    base = std::filesystem::temp_directory_path();
  }
  std::string pattern = (base / "lf-hostile-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so `pattern` holds the created folder's name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("hostile monitor: no private folder");
    std::abort();
  }
  return pattern;
}

}  // namespace

RoadFixture& RoadFixture::Get() {
  static RoadFixture fixture;
  return fixture;
}

// folder_ is declared before package_, so it is initialised first and package_ can be built from
// it. A package that cannot be written aborts construction.
RoadFixture::RoadFixture() : folder_(PrivateFolder()), package_(folder_ / "update.pnu") {
  const sim::MonitorConfig monitor = SeedMonitor();
  const test::PackagePlan plan = test::ThreeImagePackage();
  test::WrittenPackage written;
  const ResultCode code = test::WritePackageFile(
      package_, monitor.model, test::VersionText(monitor.version), plan, &written);
  if (code != kResultOk) {
    Fail("the update file could not be written", code);
  }
}

RoadFixture::~RoadFixture() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

ExecutablePathSource RoadFixture::program() const {
  const std::string path = (folder_ / "lumaflash").string();
  // The lambda captures the path by value, so the source stays valid independently of this call.
  // The program file itself is not created here.
  return [path]() -> std::optional<std::string> { return path; };
}

std::vector<ResultCode> RoadFixture::RunPrograms(const std::function<void()>& startRun,
                                                 const std::function<void()>& powerCycle) {
  std::error_code ignored;
  // Only the first run starts without a backup; later runs see whatever the earlier ones left,
  // which is how they resume.
  std::filesystem::remove(backupPath(), ignored);
  RoadSetup setup;
  setup.package = package_;
  setup.program = program();
  setup.powerCycle = powerCycle;
  // The trace switch is read once per RunPrograms call and captured by the check.
  const bool trace = std::getenv("HOSTILE_MONITOR_TRACE") != nullptr;
  setup.check = [trace](ResultCode code) {
    if (trace) {
      char text[11];
      FormatResultCode(code, text);
      std::fprintf(stderr, "hostile monitor: %s\n", text);
    }
    if (!IsKnownResultCode(code)) {
      Fail("a result code outside the table", code);
    }
  };
  std::vector<ResultCode> results;
  for (int run = 0; run < kRuns; ++run) {
    startRun();
    results.push_back(RunHostRoad(setup));
    // The check runs on each run's final result too, in addition to any use of setup.check inside
    // the road.
    setup.check(results.back());
    CheckBackupLoads();
  }
  return results;
}

void RoadFixture::CheckBackupLoads() const {
  std::error_code error;
  // No backup file means nothing to check; an error from the existence test is also treated as no
  // file.
  if (!std::filesystem::exists(backupPath(), error)) {
    return;
  }
  CUpdateFileStore store;
  BackupRecord record;
  const ResultCode code = LoadBackupRecord(&record, store, program());
  if (code != kResultOk) {
    Fail("the backup file left on disk does not load", code);
  }
}

}  // namespace lf::fuzz
