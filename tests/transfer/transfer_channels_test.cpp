// Sub-image writes through the block channel and the loader channel, against the emulated
// monitor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "protocol/progress.h"
#include "sim/exchange_journal.h"
#include "tests/transfer/package_writer.h"
#include "tests/transfer/sim_rig.h"
#include "transfer/transfer_block_image.h"
#include "transfer/transfer_loader_image.h"
#include "transfer/transfer_mode_switch.h"
#include "transfer/transfer_progress.h"

namespace lf {
namespace {

using test::PatternBytes;
using test::SimRig;
using test::SmallMonitor;
using test::StepCounter;

// Every count below matches only this page, so journal entries on any other page are ignored.
constexpr std::uint16_t kChannelPage = 0xFF02;

// Counts the journal's writes to one channel usage; CountGets below is the same filter for reads.
std::size_t CountSets(const std::vector<sim::JournalEntry>& journal, std::uint16_t usage) {
  return static_cast<std::size_t>(
      std::count_if(journal.begin(), journal.end(), [&](const sim::JournalEntry& e) {
        return e.page == kChannelPage && e.usage == usage && e.direction == sim::Direction::kSet;
      }));
}

std::size_t CountGets(const std::vector<sim::JournalEntry>& journal, std::uint16_t usage) {
  return static_cast<std::size_t>(
      std::count_if(journal.begin(), journal.end(), [&](const sim::JournalEntry& e) {
        return e.page == kChannelPage && e.usage == usage && e.direction == sim::Direction::kGet;
      }));
}

TEST(BlockImageTest, WritesVerifiesAndCountsBlocks) {
  struct Case {
    std::uint16_t blockSize;
    std::uint32_t length;
    std::size_t blocks;  // per pass, counting the last partial or empty block
  };
  // Progress counts 512-byte units: (length >> 9) + 1 steps per pass for every block size.
  const Case cases[] = {
      {512, 2048, 5},  // an exact multiple: the fifth block is a header alone
      {512, 1000, 2},  {512, 0, 1},     {4096, 300, 1}, {4096, 10000, 3},
      {1024, 5000, 5}, {1000, 5000, 6}, {768, 2048, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "block size " << c.blockSize << ", " << c.length << " bytes");
    sim::MonitorConfig config = SmallMonitor();
    config.blockSize = c.blockSize;
    SimRig rig(config);
    CHidDevice* device = rig.NormalDevice();
    ASSERT_NE(device, nullptr);
    // At least one byte is generated so image.data() points into a buffer even in the zero-length
    // case; only c.length bytes are passed on and compared.
    const std::vector<std::uint8_t> image = PatternBytes(std::max<std::uint32_t>(c.length, 1), 3);
    // Cleared after NormalDevice, so the counts below cover only the exchanges of the write
    // itself.
    rig.monitor().ClearJournal();
    // Built just before the write, so the counter starts from zero for this case only.
    StepCounter steps;
    ProgressRecord record;

    ASSERT_EQ(WriteBlockImage(device, image.data(), c.length, UpdateProgress, &record), kResultOk);

    const std::vector<sim::JournalEntry> journal = rig.monitor().Journal();
    // Two block-information reads, then one header per block on each pass.
    EXPECT_EQ(CountSets(journal, 0xC2), 2 + 2 * c.blocks);
    // Data goes through usage 0xC4 in 128-byte pieces, each set matched by one get. For example,
    // 1000 bytes give (1000 + 127) / 128 = 8 of each, and 0 bytes give none.
    EXPECT_EQ(CountSets(journal, 0xC4), (c.length + 127) / 128);
    EXPECT_EQ(CountGets(journal, 0xC4), (c.length + 127) / 128);
    // For example, 5000 bytes give 2 * ((5000 >> 9) + 1) = 2 * 10 = 20 steps, whatever the block
    // size.
    EXPECT_EQ(steps.Steps(), static_cast<int>(2 * ((c.length >> 9) + 1)));
    const std::vector<std::uint8_t> flash = rig.monitor().BlockFlash();
    ASSERT_GE(flash.size(), c.length);
    // Only the first c.length bytes are compared, because the flash may be larger than the image.
    EXPECT_TRUE(std::equal(image.data(), image.data() + c.length, flash.data()));
  }
}

TEST(BlockImageTest, RefusesWhatCannotBeWrittenOrVerified) {
  struct Case {
    const char* what;
    std::uint16_t blockSize;
    std::uint16_t blockCount;
    std::uint32_t length;
    bool corrupt;
    bool nullData;
    ResultCode expected;
  };
  // Capacity is blockSize * blockCount, so 512 * 4 = 2048 bytes. An image of 2048 bytes fits, and
  // 2049 bytes is refused.
  const Case cases[] = {
      {"larger than the capacity", 512, 4, 2049, false, false, kErrImageTooLarge},
      {"exactly the capacity", 512, 4, 2048, false, false, kResultOk},
      {"read-back differs", 512, 8, 1500, true, false, kErrReadBackMismatch},
      {"no data", 512, 8, 100, false, true, kErrInvalid},
      {"a block size of 0", 0, 8, 100, false, false, kErrNoResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::MonitorConfig config = SmallMonitor();
    config.blockSize = c.blockSize;
    config.blockCount = c.blockCount;
    SimRig rig(config);
    CHidDevice* device = rig.NormalDevice();
    ASSERT_NE(device, nullptr);
    sim::FaultPlan faults;
    faults.corruptBlockReadBack = c.corrupt;
    rig.monitor().SetFaults(faults);
    rig.monitor().ClearJournal();
    const std::vector<std::uint8_t> image = PatternBytes(c.length, 5);

    EXPECT_EQ(
        WriteBlockImage(device, c.nullData ? nullptr : image.data(), c.length, nullptr, nullptr),
        c.expected);
    // Only these two refusals are checked for having sent no data piece; the other cases may fail
    // after data was exchanged.
    if (c.expected == kErrImageTooLarge || c.expected == kErrNoResponse) {
      EXPECT_EQ(CountSets(rig.monitor().Journal(), 0xC4), 0u) << "nothing may be written";
    }
  }
}

// A monitor switched into its loader for the loader-channel tests.
class LoaderImageTest : public testing::Test {
 protected:
  // Switches the monitor into its loader once per test, without a progress callback. Clearing the
  // journal afterwards keeps the mode switch's exchanges out of the counts.
  void SetUp() override {
    device_ = EnterUpdateMode(rig_.NormalDevice(), nullptr, nullptr);
    ASSERT_NE(device_, nullptr);
    rig_.monitor().ClearJournal();
  }

  // The image points into bytes without copying, so bytes must outlive every use of the result.
  // Progress goes to record_ through UpdateProgress.
  LoaderImage Image(const std::vector<std::uint8_t>& bytes) {
    LoaderImage image;
    image.data = bytes.data();
    image.length = static_cast<std::uint32_t>(bytes.size());
    image.callback = UpdateProgress;
    image.record = &record_;
    return image;
  }

  SimRig rig_{SmallMonitor()};
  CHidDevice* device_ = nullptr;
  LoaderGuard guard_;
  ProgressRecord record_;
};

TEST_F(LoaderImageTest, WritesBothRegionsIntoTheSelectedTarget) {
  struct Case {
    std::uint32_t length;
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t target;
    std::size_t chunks;
  };
  // Each expected count is 8 fixed-region chunks plus the 512-byte chunks covering start..end. For
  // example, 4096..8191 spans 4096 bytes, which is 8 chunks. 4096..4608 and 0..999 each need 2
  // chunks.
  const Case cases[] = {
      {8192, 4096, 8191, 0, 8 + 8},
      {4609, 4096, 4608, 1, 8 + 2},  // 513 bytes: two chunks, the second mostly past the end
      {1000, 0, 999, 0, 8 + 2},      // shorter than the fixed region
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " bytes to " << c.start << ".." << c.end);
    rig_.monitor().ClearJournal();
    const std::vector<std::uint8_t> bytes = PatternBytes(c.length, 9);
    StepCounter steps;

    ASSERT_EQ(WriteLoaderImage(guard_, device_, c.target, Image(bytes), c.start, c.end), kResultOk);

    // One 0xF2 write per chunk, and one progress step per chunk.
    EXPECT_EQ(CountSets(rig_.monitor().Journal(), 0xF2), c.chunks);
    EXPECT_EQ(steps.Steps(), static_cast<int>(c.chunks));
    const std::vector<std::uint8_t> flash = rig_.monitor().LoaderFlash(c.target);
    ASSERT_GE(flash.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), flash.begin()));
    // Chunk bytes past the end of the image are the zero fill, never other memory.
    const std::size_t written = std::min<std::size_t>(flash.size(), (c.end / 512 + 1) * 512);
    EXPECT_TRUE(std::all_of(flash.data() + c.length, flash.data() + written,
                            [](std::uint8_t b) { return b == kLoaderFillByte; }));
    // A successful write also leaves the guard free for the next case.
    EXPECT_FALSE(guard_.IsHeld());
  }
}

TEST_F(LoaderImageTest, ReportsEveryRefusal) {
  const std::vector<std::uint8_t> bytes = PatternBytes(8192, 1);
  struct Case {
    const char* what;
    bool wrongRegionSum;
    bool wrongImageSum;
    std::uint32_t target;
    std::uint32_t start;
    std::uint32_t end;
    ResultCode expected;
  };
  const Case cases[] = {
      {"region checksum differs", true, false, 0, 4096, 8191, kErrRegionChecksum},
      {"image checksum differs", false, true, 0, 4096, 8191, kErrImageChecksum},
      {"target out of range", false, false, 2, 4096, 8191, kErrInvalid},
      {"region ends before it starts", false, false, 0, 8191, 4096, kErrInvalid},
  };
  // SetFaults runs on every pass, so each case replaces the previous case's faults rather than
  // adding to them.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::FaultPlan faults;
    faults.wrongRegionSum = c.wrongRegionSum;
    faults.wrongImageSum = c.wrongImageSum;
    rig_.monitor().SetFaults(faults);
    EXPECT_EQ(WriteLoaderImage(guard_, device_, c.target, Image(bytes), c.start, c.end),
              c.expected);
    EXPECT_FALSE(guard_.IsHeld()) << "a failed write releases the guard";
  }
}

TEST_F(LoaderImageTest, OneWriteAtATime) {
  const std::vector<std::uint8_t> bytes = PatternBytes(8192, 1);
  // Holding the guard beforehand makes the write fail as busy before any chunk is sent. After
  // Release, the same call succeeds.
  ASSERT_TRUE(guard_.TryHold(device_));
  EXPECT_EQ(WriteLoaderImage(guard_, device_, 0, Image(bytes), 4096, 8191), kErrLoaderBusy);
  EXPECT_EQ(CountSets(rig_.monitor().Journal(), 0xF2), 0u);
  guard_.Release();
  EXPECT_EQ(WriteLoaderImage(guard_, device_, 0, Image(bytes), 4096, 8191), kResultOk);
}

TEST(LoaderRegionSumTest, CountsOnlyImageBytesInTheRegion) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5};
  LoaderImage image;
  image.data = bytes.data();
  image.length = 5;
  // The result is the 16-bit negation of the sum of the image bytes from start to end inclusive:
  // 1+2+3+4+5 = 15.
  EXPECT_EQ(LoaderRegionSum(image, 0, 4), static_cast<std::uint16_t>(0u - 15u));
  EXPECT_EQ(LoaderRegionSum(image, 1, 2), static_cast<std::uint16_t>(0u - 5u));
  // The end is clipped to the image length, so only bytes 4 and 5 count, giving 9.
  EXPECT_EQ(LoaderRegionSum(image, 3, 4000), static_cast<std::uint16_t>(0u - 9u));
  // A start at the image length covers no bytes, and the negation of 0 is 0.
  EXPECT_EQ(LoaderRegionSum(image, 5, 0xFFFFFFFF), 0);
}

}  // namespace
}  // namespace lf
