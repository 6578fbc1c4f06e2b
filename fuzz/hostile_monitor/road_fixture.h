// What every run of the hostile monitor shares: a private folder with the update file that
// fits the seed monitor and the program path beside which the backup file lives, and the
// checks after each run of the program (every code from the table, a backup file that
// loads). A failed check aborts the process with a report.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/backup_path.h"

namespace lf::fuzz {

// Virtual time one run of the program may take: four attempts of an update whose two
// loader entries each wait their full ten minutes, with every other wait, fit well inside.
inline constexpr std::int64_t kRunLimitMs = 2 * 60 * 60 * 1000;
// Transfers one run may start (a whole update of the seed package takes about 400).
inline constexpr std::uint64_t kRunExchangeLimit = 20000;
// The program is started this many times on one input: the later starts resume.
inline constexpr int kRuns = 2;

class RoadFixture {
 public:
  static RoadFixture& Get();
  ~RoadFixture();

  const std::filesystem::path& package() const { return package_; }
  ExecutablePathSource program() const;
  std::filesystem::path backupPath() const { return folder_ / ".backup"; }

  // Runs the program kRuns times, the backup file gone before the first; startRun is
  // called before each run, powerCycle stands for the user's hands.
  // Returns the result of each run.
  std::vector<ResultCode> RunPrograms(const std::function<void()>& startRun,
                                      const std::function<void()>& powerCycle);

 private:
  RoadFixture();
  void CheckBackupLoads() const;

  std::filesystem::path folder_;
  std::filesystem::path package_;
};

}  // namespace lf::fuzz
