#include "transfer/step_count.h"

#include <algorithm>
#include <limits>

#include "updatefile/update_objects.h"
#include "updatefile/update_store.h"

namespace lf {

namespace {

constexpr std::uint32_t kChunkShift = 9;  // 512-byte chunks and usual blocks
constexpr std::uint32_t kFixedRegionChunks = 4096 >> kChunkShift;

// The sub-image id (1 to 3) of the object, when it has one.
bool ReadSubImage(FileHandle handle, int id, SubImageInfo* info) {
  const int item = kItemSubImage1 + id - 1;
  return HasFileItem(item, handle) && GetFileItem(item, info, sizeof *info, handle) == 0;
}

// The steps of the sub-images selected by ahead(id), and of the loader switches when a
// loader image is among them.
template <typename Ahead>
std::uint32_t StepsOf(FileHandle handle, bool alreadyInLoader, Ahead ahead) {
  std::uint32_t steps = 0;
  bool loaderImageAhead = false;
  for (int id = 1; id <= 3; ++id) {
    SubImageInfo info;
    if (!ahead(id) || !ReadSubImage(handle, id, &info)) {
      continue;
    }
    if (id == 1) {
      steps += BlockImageSteps(info.size);
    } else {
      steps += LoaderImageSteps(info.start, info.end);
      loaderImageAhead = true;
    }
  }
  if (loaderImageAhead) {
    steps += (alreadyInLoader ? 0 : kEnterLoaderSteps) + kLeaveLoaderSteps;
  }
  return steps;
}

}  // namespace

std::uint32_t ExpectedStepsFromFile(FileHandle updateFile) {
  std::uint16_t kind = 0;
  if (GetFileItem(kItemKind, &kind, sizeof kind, updateFile) != 0 ||
      kind != kKindSingleBlockPackage) {
    return 0;
  }
  return StepsOf(updateFile, false, [](int) { return true; });
}

std::uint32_t ExpectedStepsFromBackup(FileHandle backupRecord) {
  std::int32_t stage = 0;
  if (GetFileItem(kItemStage, &stage, sizeof stage, backupRecord) != 0) {
    return 0;
  }
  std::uint8_t kind = 0;
  GetFileItem(kItemMonitorKind, &kind, sizeof kind, backupRecord);
  return StepsOf(backupRecord, kind != kMonitorKindNormal,
                 [stage](int id) { return SubImageAhead(id, stage); });
}

std::uint32_t BlockImageSteps(std::uint32_t length) {
  return 2 * ((length >> kChunkShift) + 1);
}

std::uint32_t LoaderImageSteps(std::uint32_t start, std::uint32_t end) {
  std::uint32_t steps = kFixedRegionChunks;
  if (end >= start) {
    // 64-bit so that a region reaching the top of the address space does not wrap.
    steps += static_cast<std::uint32_t>((std::uint64_t{end} - start + 512) >> kChunkShift);
  }
  return steps;
}

bool SubImageAhead(int id, StageCode stageCode) {
  switch (id) {
    case 1:
      return stageCode <= StagePrepared;
    case 2:
      return stageCode <= StageImage1Done;
    case 3:
      return stageCode <= StageImage2Done;
    default:
      return false;
  }
}

int ProgressRangeTop(std::uint32_t steps) {
  return static_cast<int>(std::min<std::uint32_t>(steps, std::numeric_limits<int>::max()));
}

}  // namespace lf
