// Host CPU cost of the monitor protocol on the emulated transport: one feature exchange, and
// a whole update of an 8 MiB main image and two 1 MiB loader images in virtual time. A USB
// link takes about 1 ms per feature transfer; the host side should stay far below that.
// Then the backup record's part of such an update on its own: its CPU time and the most heap
// it holds, against the size of the package file; and a 1 MiB update with the monitor's
// state kept in a file as a demo with a state file keeps it.
#include "tests/transfer/update_bench.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/update/heap_meter.h"
#include "protocol/block_channel.h"
#include "protocol/setting_commands.h"
#include "sim/exchange_journal.h"
#include "sim/monitor_state.h"
#include "transfer/stage_codes.h"
#include "transfer/transfer_backup_items.h"
#include "updatefile/atomic_file.h"
#include "updatefile/backup_record.h"
#include "updatefile/update_store.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::UpdateBench;

sim::MonitorConfig LargeMonitor() {
  sim::MonitorConfig config;
  config.blockSize = 4096;
  config.blockCount = 4096;  // 16 MiB of room for sub-image 1
  config.loaderFlashBytes = 2u << 20;
  return config;
}

std::uint64_t LastExchange(sim::EmulatedMonitor& monitor) {
  const std::vector<sim::JournalEntry> journal = monitor.Journal();
  return journal.empty() ? 0 : journal.back().exchange;
}

// One value read of setting B8: one feature get through CHidWin, the item tables and the
// emulated transport.
void BM_FeatureExchange(benchmark::State& state) {
  UpdateBench bench(LargeMonitor());
  CHidDevice* device = bench.monitor().device();
  std::int32_t value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadSettingB8(device, &value));
  }
  state.counters["cpu_per_exchange"] = benchmark::Counter(
      1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FeatureExchange);

// One 128-byte block window written: the bulk exchange of the main image.
void BM_BlockWindowExchange(benchmark::State& state) {
  UpdateBench bench(LargeMonitor());
  CHidDevice* device = bench.monitor().device();
  const std::vector<std::uint8_t> window(128, 0x5A);
  for (auto _ : state) {
    // A header and one window: two exchanges.
    benchmark::DoNotOptimize(WriteBlock(device, 1, window.data(), 128));
  }
  state.counters["cpu_per_exchange"] = benchmark::Counter(
      2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BlockWindowExchange);

void BM_WholeUpdate(benchmark::State& state) {
  std::uint64_t exchanges = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UpdateBench bench(LargeMonitor());
    PackagePlan plan;
    plan.image1Version = sim::VersionWords{10005, 0, 10007};
    plan.image1Length = 8u << 20;
    plan.image2Length = 1u << 20;
    plan.image3Length = 1u << 20;
    if (bench.Capture() != kResultOk || bench.CheckFile(bench.WritePackage(plan)) != kResultOk) {
      state.SkipWithError("setup failed");
      break;
    }
    const std::uint64_t before = LastExchange(bench.rig().monitor());
    state.ResumeTiming();
    if (bench.Run() != kResultOk) {
      state.SkipWithError("update failed");
      break;
    }
    state.PauseTiming();
    exchanges = LastExchange(bench.rig().monitor()) - before;
    state.ResumeTiming();
  }
  state.counters["exchanges"] = static_cast<double>(exchanges);
  // Includes saving the backup file (which carries the firmware block) after every phase.
  state.counters["cpu_per_exchange"] = benchmark::Counter(
      static_cast<double>(exchanges),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

PackagePlan EightMiBPackage() {
  PackagePlan plan;
  plan.image1Version = sim::VersionWords{10005, 0, 10007};
  plan.image1Length = 8u << 20;
  plan.image2Length = 1u << 20;
  plan.image3Length = 1u << 20;
  return plan;
}

// The backup record through a whole update without the monitor: the file check loads the
// package, the package is attached to the record, and the record is saved nine times as
// the transfer saves it, each after one stage or monitor kind changed.
void BM_RecordSavesOfAnUpdate(benchmark::State& state) {
  double peakPerPackage = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UpdateBench bench(LargeMonitor());
    const std::filesystem::path file = bench.WritePackage(EightMiBPackage());
    if (file.empty() || bench.Capture() != kResultOk) {
      state.SkipWithError("setup failed");
      break;
    }
    EngineContext context;
    context.backupRecord = bench.backup().record;
    context.executablePath = bench.PathSource();
    const std::size_t before = bench::LiveHeapBytes();
    bench::ResetPeakHeap();
    state.ResumeTiming();
    ResultCode code = bench.CheckFile(file);
    if (code == kResultOk)
      code = AttachPackageToStateRecord(bench.package());
    for (const StageCode stage : {StageSettingsSaved, StagePrepared, StageImage1Done}) {
      if (code == kResultOk)
        code = StoreStage(context, stage);
    }
    if (code == kResultOk)
      code = StoreMonitorKind(context, kMonitorKindLoader);
    if (code == kResultOk)
      code = StoreStage(context, StageImage2Done);
    if (code == kResultOk)
      code = StoreMonitorKind(context, kMonitorKindLoader);
    if (code == kResultOk)
      code = StoreStage(context, StageImage3Done);
    if (code == kResultOk)
      code = StoreMonitorKind(context, kMonitorKindNormal);
    if (code == kResultOk)
      code = StoreStage(context, StageComplete);
    state.PauseTiming();
    if (code != kResultOk) {
      state.SkipWithError("a save failed");
      break;
    }
    const double package = static_cast<double>(std::filesystem::file_size(file));
    peakPerPackage = static_cast<double>(bench::PeakHeapBytes() - before) / package;
    state.ResumeTiming();
  }
  // The most heap held above what was held before the file check, in package file sizes.
  state.counters["peak_heap_per_package"] = peakPerPackage;
}
BENCHMARK(BM_RecordSavesOfAnUpdate)->Unit(benchmark::kMillisecond)->Iterations(3);

// A 1 MiB update of the large monitor whose state listener writes the state file as the demo
// session does: encoded, compared with the last written and replaced when it differs.
void BM_UpdateWithStateFile(benchmark::State& state) {
  int handed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UpdateBench bench(LargeMonitor());
    PackagePlan plan;
    plan.image1Version = sim::VersionWords{10005, 0, 10007};
    plan.image1Length = 1u << 20;
    if (bench.Capture() != kResultOk || bench.CheckFile(bench.WritePackage(plan)) != kResultOk) {
      state.SkipWithError("setup failed");
      break;
    }
    const std::filesystem::path stateFile = bench.BackupPath().parent_path() / "demo.state";
    std::vector<std::uint8_t> written;
    handed = 0;
    bench.rig().monitor().SetStateListener([&](const sim::MonitorState& kept) {
      ++handed;
      std::vector<std::uint8_t> bytes = sim::EncodeMonitorState(kept);
      if (bytes != written && WriteFileAtomically(stateFile, bytes) == kResultOk) {
        written = std::move(bytes);
      }
    });
    // As the demo session does: the state reaches its file before each save of the record.
    SetBeforeBackupSave([&bench] { bench.rig().monitor().KeepStateIfWritten(); });
    state.ResumeTiming();
    const ResultCode code = bench.Run();
    state.PauseTiming();
    SetBeforeBackupSave(nullptr);
    bench.rig().monitor().SetStateListener(nullptr);
    if (code != kResultOk) {
      state.SkipWithError("update failed");
      break;
    }
    state.ResumeTiming();
  }
  state.counters["states_handed_over"] = handed;
}
BENCHMARK(BM_UpdateWithStateFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lf

BENCHMARK_MAIN();
