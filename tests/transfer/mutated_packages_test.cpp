// Packages changed at random the way a broken packaging step or a damaged manifest would
// change them: none that the file check accepts may fail halfway through the transfer
// because of the file. Each either is refused by the check, is refused by the monitor
// before anything is written (what only the monitor can tell), or applies completely.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/transfer/update_bench.h"
#include "transfer/stage_codes.h"
#include "updatefile/update_objects.h"

namespace lf {
namespace {

using Rng = std::mt19937;

std::uint32_t Below(Rng& rng, std::uint32_t bound) {
  return static_cast<std::uint32_t>(rng() % bound);
}

CFirmwareBlock& OnlyBlock(CUpdatePackage& package) {
  return package.blocks.begin()->second;
}

// Sub-image 2 or 3, whichever the package still has (none: nullptr).
CSubImage* LoaderImage(CUpdatePackage& package, Rng& rng) {
  if (package.blocks.empty()) {
    return nullptr;
  }
  auto& images = OnlyBlock(package).images;
  const std::uint16_t first = static_cast<std::uint16_t>(2 + Below(rng, 2));
  for (const std::uint16_t id : {first, static_cast<std::uint16_t>(5 - first)}) {
    if (const auto it = images.find(id); it != images.end()) {
      return &it->second;
    }
  }
  return nullptr;
}

void Resize(CSubImage& image, std::size_t size, Rng* randomBytes) {
  std::vector<std::uint8_t> bytes = *image.payload;
  const std::size_t old = bytes.size();
  bytes.resize(size, 0);
  for (std::size_t i = old; randomBytes != nullptr && i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>((*randomBytes)());
  }
  image.payload = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

struct Mutation {
  const char* name;
  std::function<void(CUpdatePackage&, Rng&)> apply;
};

// What goes wrong with a package's fields. Sub-image 1 keeps the firmware header that
// carries the version words and the target version's groups stay what that firmware
// reports, since a firmware whose content says another version than the package cannot be
// told from the file.
std::vector<Mutation> Mutations() {
  auto onLoader = [](auto change) {
    return [change](CUpdatePackage& p, Rng& rng) {
      if (CSubImage* image = LoaderImage(p, rng)) {
        change(*image, rng);
      }
    };
  };
  return {
      {"end moved",
       onLoader([](CSubImage& i, Rng& r) { i.end = i.start + Below(r, 0x4000) - 0x2000; })},
      {"end anywhere", onLoader([](CSubImage& i, Rng& r) { i.end = Below(r, 1u << 25); })},
      {"start anywhere", onLoader([](CSubImage& i, Rng& r) { i.start = Below(r, 1u << 25); })},
      {"start moved", onLoader([](CSubImage& i, Rng& r) { i.start = Below(r, i.end + 2); })},
      {"payload cut",
       onLoader([](CSubImage& i, Rng& r) { Resize(i, 1 + Below(r, i.PayloadSize()), nullptr); })},
      {"payload cut with its region", onLoader([](CSubImage& i, Rng& r) {
         Resize(i, 1 + Below(r, i.PayloadSize()), nullptr);
         i.end = i.PayloadSize() - 1;
       })},
      {"random bytes appended",
       onLoader([](CSubImage& i, Rng& r) { Resize(i, i.PayloadSize() + 1 + Below(r, 3000), &r); })},
      {"zeros appended", onLoader([](CSubImage& i, Rng& r) {
         Resize(i, i.PayloadSize() + 1 + Below(r, 3000), nullptr);
       })},
      // A target version's digits cannot be checked against what the firmware will report;
      // what the file shows broken can.
      {"target character",
       [](CUpdatePackage& p, Rng& r) {
         static constexpr char kChars[] = "AZ -/:";
         if (!p.targetVersion.empty()) {
           p.targetVersion[Below(r, static_cast<std::uint32_t>(p.targetVersion.size()))] =
               kChars[Below(r, sizeof kChars - 1)];
         }
       }},
      {"target group above 65535",
       [](CUpdatePackage& p, Rng& r) {
         char group[6];
         std::snprintf(group, sizeof group, "%05u", 65536u + Below(r, 100000 - 65536));
         p.targetVersion.resize(15, '0');
         p.targetVersion.replace(5 * Below(r, 3), 5, group);
       }},
      {"target cut", [](CUpdatePackage& p, Rng& r) { p.targetVersion.resize(Below(r, 15)); }},
      {"loader sub-image dropped",
       [](CUpdatePackage& p, Rng& r) {
         if (!p.blocks.empty()) {
           OnlyBlock(p).images.erase(static_cast<std::uint16_t>(2 + Below(r, 2)));
         }
       }},
      {"sub-image 1 grown",
       [](CUpdatePackage& p, Rng& r) {
         if (!p.blocks.empty() && OnlyBlock(p).images.contains(1)) {
           CSubImage& image = OnlyBlock(p).images.at(1);
           Resize(image, image.PayloadSize() + Below(r, 4000), &r);
         }
       }},
      {"every sub-image dropped",
       [](CUpdatePackage& p, Rng&) {
         if (!p.blocks.empty()) {
           OnlyBlock(p).images.clear();
         }
       }},
      {"block list emptied", [](CUpdatePackage& p, Rng&) { p.blocks.clear(); }},
  };
}

struct Outcome {
  int refusedByCheck = 0;
  int refusedByMonitor = 0;  // before anything was written
  int applied = 0;
  std::vector<std::string> failedMidWrite;
};

TEST(MutatedPackagesTest, NoneThatPassesTheCheckFailsMidWrite) {
  constexpr int kPackages = 250;
  Rng rng(20261213);
  const std::vector<Mutation> mutations = Mutations();
  sim::MonitorConfig config = test::SmallMonitor();
  config.blockCount = 8;               // 4096 bytes: a grown sub-image 1 may not fit
  config.loaderFlashBytes = 1u << 24;  // every address the loader can be sent
  Outcome outcome;
  for (int n = 0; n < kPackages; ++n) {
    test::UpdateBench bench(config);
    const std::string monitorVersion = bench.monitor().GetVersionDigits(1);
    test::WrittenPackage written;
    CUpdatePackage package = test::BuildPackage(
        bench.rig().monitor().Config().model, monitorVersion, test::ThreeImagePackage(), &written);
    std::string applied;
    for (std::uint32_t k = 1 + Below(rng, 2); k > 0; --k) {
      const Mutation& mutation =
          mutations[Below(rng, static_cast<std::uint32_t>(mutations.size()))];
      mutation.apply(package, rng);
      applied += std::string(applied.empty() ? "" : ", ") + mutation.name;
    }
    const std::filesystem::path file = bench.BackupPath().parent_path() / "mutated.pnu";
    ASSERT_EQ(test::SavePackageFile(file, package), kResultOk) << applied;
    ASSERT_EQ(bench.Capture(), kResultOk);
    if (bench.CheckFile(file) != kResultOk) {
      ++outcome.refusedByCheck;
      continue;
    }
    const std::vector<std::uint8_t> flashBefore = bench.rig().monitor().BlockFlash();
    const ResultCode code = bench.Run();
    const std::optional<BackupRecord> onDisk = bench.BackupOnDisk();
    if (code == kResultOk) {
      ++outcome.applied;
    } else if (code == kErrNoFittingBlock && onDisk && onDisk->stage == StageNew &&
               bench.rig().monitor().BlockFlash() == flashBefore) {
      ++outcome.refusedByMonitor;
    } else {
      char text[11];
      FormatResultCode(code, text);
      outcome.failedMidWrite.push_back("#" + std::to_string(n) + " (" + applied + "): " + text);
    }
  }
  std::string failures;
  for (const std::string& f : outcome.failedMidWrite) {
    failures += "\n  " + f;
  }
  EXPECT_TRUE(outcome.failedMidWrite.empty())
      << outcome.failedMidWrite.size() << " of " << kPackages
      << " passed the check and failed mid-write:" << failures;
  // The mutations reach every outcome, so the rules are exercised both ways.
  EXPECT_GT(outcome.refusedByCheck, 0);
  EXPECT_GT(outcome.applied, 0);
  EXPECT_GT(outcome.refusedByMonitor, 0);
  std::printf(
      "%d packages: %d refused by the check, %d refused by the monitor before writing, "
      "%d applied, %zu failed mid-write\n",
      kPackages, outcome.refusedByCheck, outcome.refusedByMonitor, outcome.applied,
      outcome.failedMidWrite.size());
}

}  // namespace
}  // namespace lf
