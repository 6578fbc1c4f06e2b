// How many progress steps an update takes, so that the main window can size its progress
// bar before the worker starts: from an update file, or from a backup record when an
// interrupted update continues.
#pragma once

#include <cstdint>

#include "transfer/stage_codes.h"
#include "updatefile/store_types.h"

namespace lf {

// Sub-image 1 through the block channel: one step per block on the write pass and one on
// the verify pass, counting the last (partial or header-only) block. The monitor chooses
// the block size; the count takes the usual 512 bytes.
std::uint32_t BlockImageSteps(std::uint32_t length);

// A loader image: the fixed 4096-byte region (8 chunks) and then one chunk per 512 bytes of
// start..end (inclusive). An end below start gives no chunks for that region.
std::uint32_t LoaderImageSteps(std::uint32_t start, std::uint32_t end);

// Entering the loader (the update-mode request) and leaving it (the restart).
inline constexpr std::uint32_t kEnterLoaderSteps = 100;
inline constexpr std::uint32_t kLeaveLoaderSteps = 80;

// The steps of applying an update file: its sub-images and, when it has a loader image,
// the switches into and out of the loader. 0 for anything but a single-block package.
std::uint32_t ExpectedStepsFromFile(FileHandle updateFile);

// The steps still ahead of an update continued from a backup record: only the sub-images
// its stage code leaves to write, and the loader switches only while a loader image is
// ahead (without the entry when the monitor already runs its loader). 0 when the stage
// code cannot be read.
std::uint32_t ExpectedStepsFromBackup(FileHandle backupRecord);

// A step count as the top of a progress range: the whole count, only held at the largest
// value a range can take.
int ProgressRangeTop(std::uint32_t steps);

// True when an update stopped at stageCode still has sub-image id (1, 2 or 3) ahead.
bool SubImageAhead(int id, StageCode stageCode);

}  // namespace lf
