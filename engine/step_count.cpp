#include "engine/step_count.h"

namespace lf {

namespace {

constexpr std::uint32_t kChunkShift = 9;  // 512-byte chunks and usual blocks
constexpr std::uint32_t kFixedRegionChunks = 4096 >> kChunkShift;

}  // namespace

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

}  // namespace lf
