/*
 * Drives whole updates through the same calls the program makes. UpdateBench owns a temporary
 * folder, a SimRig, and the monitor identity, backup record and package handle that Capture,
 * CheckFile and Run pass between them. It resets the process-wide engine context and update-file
 * store on construction, destruction and Restart, so one bench's state does not carry into the
 * next. The executable path handed to the engine names a file inside the temporary folder.
 * ReachState replays the transfer's own phase steps to leave the monitor and backup file as an
 * interrupted run would.
 */
#include "tests/transfer/update_bench.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "protocol/setting_commands.h"
#include "session/update_bookkeeping.h"
#include "session/version_text.h"
#include "sim/test_firmware.h"
#include "transfer/engine_context.h"
#include "transfer/transfer_backup_items.h"
#include "transfer/transfer_block_image.h"
#include "transfer/transfer_loader_image.h"
#include "transfer/transfer_mode_switch.h"
#include "transfer/transfer_procedure.h"
#include "transfer/transfer_progress.h"
#include "transfer/transfer_settings.h"
#include "updatefile/container.h"
#include "updatefile/file_check.h"
#include "updatefile/update_file_store.h"
#include "updatefile/update_object.h"
#include "updatefile/update_store.h"

namespace lf::test {

namespace {

// Lets the backup be loaded on a restart without any visible progress display.
class NoWindow : public BookkeepingWindow {
 public:
  void SetProgressRange(int, int) override {}
};

}  // namespace

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lf-update-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a mutable string. On failure
  // path_ stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
  }
}

UpdateBench::UpdateBench(const sim::MonitorConfig& config) : rig_(config) {
  // Whatever an earlier bench left in the store and the engine context is dropped before this
  // bench binds its monitor.
  ReleaseUpdateFiles();
  GetEngineContext() = EngineContext{};
  GetEngineContext().executablePath = PathSource();
  SetProgressCounter(0);
  monitor_.SetDevice(rig_.NormalDevice());
}

UpdateBench::~UpdateBench() {
  GetEngineContext() = EngineContext{};
  ReleaseUpdateFiles();
}

ExecutablePathSource UpdateBench::PathSource() const {
  const std::string program = (folder_.path() / "lumaflash").string();
  // The callable holds its own copy of the string, so it stays valid wherever the engine keeps it.
  return [program]() -> std::optional<std::string> { return program; };
}

std::filesystem::path UpdateBench::WritePackage(const PackagePlan& plan) {
  // The block for the version the monitor reports (a monitor without the block channel
  // reports its third word as 0).
  previousVersion_ = monitor_.GetVersionDigits(1);
  packagePath_ = folder_.path() / "update.pnu";
  if (WritePackageFile(packagePath_, rig_.monitor().Config().model, previousVersion_, plan,
                       &written_) != kResultOk) {
    // An empty path tells the caller the package file could not be written.
    return {};
  }
  return packagePath_;
}

ResultCode UpdateBench::Capture() {
  // The bookkeeping works on the bench's own identity and record, so the captured record ends up
  // in backup_.
  UpdateBookkeeping bookkeeping(monitor_, backup_, PathSource());
  return bookkeeping.CaptureMonitorSettings();
}

ResultCode UpdateBench::CheckFile(const std::filesystem::path& file) {
  return CheckUpdateFile(UpdateFileStore(), file, monitor_.GetModelName(),
                         monitor_.GetVersionDigits(0), &package_);
}

ResultCode UpdateBench::Run() {
  ProgressRecord record;
  const ResultCode code = RunUpdate(monitor_.device(), &record, package_, backup_.record);
  // The transfer may end on a different device object after mode switches, so the identity follows
  // the device the update ended with, which may be null.
  monitor_.SetDevice(GetCurrentUpdateDevice());
  return code;
}

ResultCode UpdateBench::Restart() {
  ReleaseUpdateFiles();
  RemoveDevices(kClassAll);
  GetEngineContext() = EngineContext{};
  GetEngineContext().executablePath = PathSource();
  backup_ = BackupRecord{};
  monitor_ = MonitorIdentity{};
  package_ = FileHandle{};
  UpdateBookkeeping bookkeeping(monitor_, backup_, PathSource());
  NoWindow window;
  // Loading the backup fills monitor_ and backup_, which were just emptied, through the references
  // held by the bookkeeping.
  const ResultCode code = bookkeeping.LoadBackupOnStart(window);
  if (code != kResultOk) {
    return code;
  }
  // The selection: the recorded monitor, through its update-mode interface when the record
  // says it may be running its loader.
  const std::uint32_t flags = monitor_.kind() == 1 ? kClassUpdateMode : kClassNormal;
  AddDevices(flags);
  CHidWin* device = nullptr;
  GetDevice(flags, 0, &device);
  if (device == nullptr && flags == kClassUpdateMode) {
    // A loader shown as the normal product with the update-mode version number.
    AddDevices(kClassNormal);
    GetDevice(kClassNormal, 0, &device);
  }
  monitor_.SetDevice(device);
  if (backup_.stage == 100) {
    // Nothing was done yet: the package is chosen again.
    if (!packagePath_.empty()) {
      return CheckFile(packagePath_);
    }
  }
  return kResultOk;
}

std::optional<BackupRecord> UpdateBench::BackupOnDisk() {
  CUpdateFileStore store;
  BackupRecord record;
  // A separate store reads the file from disk, independent of the record the bench holds in
  // memory.
  if (LoadBackupRecord(&record, store, PathSource()) != kResultOk) {
    return std::nullopt;
  }
  return record;
}

std::string UpdateBench::ExpectedVersion() const {
  return MergeVersion(written_.targetVersion, previousVersion_);
}

bool UpdateBench::FlashHoldsPackage() {
  for (const auto& [id, image] : written_.images) {
    const std::vector<std::uint8_t> flash =
        id == 1 ? rig_.monitor().BlockFlash() : rig_.monitor().LoaderFlash(id == 2 ? 0 : 1);
    if (flash.size() < image.bytes.size() ||
        std::memcmp(flash.data(), image.bytes.data(), image.bytes.size()) != 0) {
      return false;
    }
  }
  return true;
}

namespace {

// No progress callback or record is set; the data stays owned by the bench's written package.
LoaderImage LoaderImageOf(const UpdateBench& bench, int id) {
  const test::SubImageBytes& image = bench.images().at(id);
  LoaderImage loader;
  loader.data = image.bytes.data();
  loader.length = static_cast<std::uint32_t>(image.bytes.size());
  return loader;
}

}  // namespace

void ReachState(UpdateBench& bench, StageCode stage, std::int32_t monitorKind) {
  EngineContext context;
  context.backupRecord = bench.backup().record;
  context.device = bench.monitor().device();
  context.executablePath = bench.PathSource();
  // These three steps run for every stage, because any interrupted run has already recorded
  // settings and attached the package.
  ASSERT_EQ(SetStateRecordInUse(context.backupRecord), kResultOk);
  ASSERT_EQ(SaveMonitorSettings(context), kResultOk);
  ASSERT_EQ(AttachPackageToStateRecord(bench.package()), kResultOk);
  // The stages are compared with >=, so each later stage also replays every earlier phase in
  // order.
  if (stage >= StagePrepared) {
    ASSERT_EQ(PrepareMonitor(context.device), kResultOk);
  }
  if (stage >= StageImage1Done) {
    const std::vector<std::uint8_t>& image1 = bench.images().at(1).bytes;
    ASSERT_EQ(WriteBlockImage(context.device, image1.data(),
                              static_cast<std::uint32_t>(image1.size()), nullptr, nullptr),
              kResultOk);
  }
  // A record that says the loader is running needs the monitor actually in its loader, even before
  // sub-image 2.
  if (monitorKind == kMonitorKindLoader || stage >= StageImage2Done) {
    context.device = EnterUpdateMode(context.device, nullptr, nullptr);
    ASSERT_NE(context.device, nullptr);
  }
  if (stage >= StageImage2Done) {
    const test::SubImageBytes& image2 = bench.images().at(2);
    ASSERT_EQ(WriteLoaderImage(context.loaderGuard, context.device, 0, LoaderImageOf(bench, 2),
                               image2.start, image2.end),
              kResultOk);
  }
  if (stage >= StageImage3Done) {
    const test::SubImageBytes& image3 = bench.images().at(3);
    ASSERT_EQ(WriteLoaderImage(context.loaderGuard, context.device, 1, LoaderImageOf(bench, 3),
                               image3.start, image3.end),
              kResultOk);
    // After the last loader image the monitor returns to normal mode before setting 45 is written.
    context.device = LeaveUpdateMode(context.device, nullptr, nullptr);
    ASSERT_NE(context.device, nullptr);
    ASSERT_EQ(WriteSetting45(context.device, 1), kResultOk);
  }
  // The kind and stage are stored last, so the backup file claims only steps that have already
  // succeeded.
  ASSERT_EQ(StoreMonitorKind(context, monitorKind), kResultOk);
  ASSERT_EQ(StoreStage(context, stage), kResultOk);
}

}  // namespace lf::test
