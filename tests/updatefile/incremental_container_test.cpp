/*
 * Checks that CIncrementalContainer, encoding a state record again and again from its plain
 * pieces, always yields the same file bytes as serialising the whole record and enciphering it
 * with EncodeContainer. One container is kept across a chain of hand-picked changes, then across
 * 300 seeded random ones. Every result is compared with a fresh whole encoding. A last test checks
 * that an empty plaintext is refused and clears the file, and that the next encoding is still
 * correct.
 */
#include "updatefile/incremental_container.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/updatefile/update_fixtures.h"
#include "updatefile/container.h"
#include "updatefile/layouts.h"

namespace lf {
namespace {

using testing::Bytes;
using testing::MakeBlock;
using testing::MakeRecord;

// The file a whole encoding of the record gives, every block enciphered.
std::vector<std::uint8_t> WholeFile(const CMonitorStateRecord& record) {
  // Reference result: the record serialised in one piece and enciphered in full, with no state
  // carried between calls.
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> file;
  EXPECT_EQ(SerialiseStateRecord(record, &plain), kResultOk);
  EXPECT_EQ(EncodeContainer(plain, &file), kResultOk);
  return file;
}

std::vector<std::uint8_t> Encoded(CIncrementalContainer& container,
                                  const CMonitorStateRecord& record) {
  PlainPieces pieces;
  // The record is split into pieces by StateRecordPieces, and Encode is given those rather than
  // one buffer. The result is copied because File() belongs to the container and changes on the
  // next Encode.
  EXPECT_EQ(StateRecordPieces(record, &pieces), kResultOk);
  EXPECT_EQ(container.Encode(pieces), kResultOk);
  return {container.File().begin(), container.File().end()};
}

CSubImage& Image(CMonitorStateRecord& record, std::uint16_t id) {
  return record.block->images.at(id);
}

// A copy of the payload with one byte changed.
PayloadBytes WithByteChanged(const PayloadBytes& payload, std::size_t at) {
  std::vector<std::uint8_t> bytes = *payload;
  // XOR with the nonzero 0x5A always changes the byte. at() throws on an index past the payload
  // rather than reading out of range.
  bytes.at(at) ^= 0x5A;
  // A new payload object is made, so the change also shows as a different object, not only
  // different bytes.
  return CopyPayload(bytes);
}

TEST(IncrementalContainerTest, EveryEncodingGivesTheBytesOfAWholeEncoding) {
  // Applied one after the other to the same record; the sub-images' payloads (140, 240 and
  // 340 bytes) leave most pieces off the cipher's 8-byte grid.
  const struct {
    const char* name;
    std::function<void(CMonitorStateRecord&)> change;
  } steps[] = {
      {"the first encoding", [](CMonitorStateRecord&) {}},
      {"nothing changed", [](CMonitorStateRecord&) {}},
      {"the stage (in the first block's neighbour)", [](CMonitorStateRecord& r) { r.stage = 400; }},
      {"the monitor kind (in the first block)", [](CMonitorStateRecord& r) { r.monitorKind = 1; }},
      {"the last byte of the last payload",
       [](CMonitorStateRecord& r) {
         PayloadBytes& payload = Image(r, 3).payload;
         payload = WithByteChanged(payload, payload->size() - 1);
       }},
      {"the first byte of a payload that starts inside a block",
       [](CMonitorStateRecord& r) {
         Image(r, 2).payload = WithByteChanged(Image(r, 2).payload, 0);
       }},
      {"a sub-image header, its payload the same object",
       [](CMonitorStateRecord& r) { Image(r, 2).start += 0x100; }},
      {"equal bytes in another payload object",
       [](CMonitorStateRecord& r) { Image(r, 1).payload = CopyPayload(*Image(r, 1).payload); }},
      {"a longer payload shifts all after it",
       [](CMonitorStateRecord& r) { Image(r, 1).payload = CopyPayload(Bytes(1003, 9)); }},
      {"a shorter payload at the end",
       [](CMonitorStateRecord& r) { Image(r, 3).payload = CopyPayload(Bytes(5, 3)); }},
      {"a sub-image fewer", [](CMonitorStateRecord& r) { r.block->images.erase(2); }},
      {"the last sub-image gone, the payload before it ending inside a block",
       [](CMonitorStateRecord& r) { r.block->images.erase(3); }},
      {"no block at all", [](CMonitorStateRecord& r) { r.block.reset(); }},
      {"a block of another size again",
       [](CMonitorStateRecord& r) {
         r.block = MakeBlock("K", {1, 3});
       }},
      {"the block key and the target version",
       [](CMonitorStateRecord& r) {
         r.block->key = testing::Field16("other key");
         r.targetVersion = "000020000300004";
       }},
  };
  // The record and container live across all steps, so each step's changes add to the earlier
  // ones. Each encoding can reuse only what the previous encoding of the same container left
  // behind.
  CMonitorStateRecord record = MakeRecord();
  record.block = MakeBlock("000010000100001", {1, 2, 3});
  CIncrementalContainer container;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change(record);
    // EXPECT rather than ASSERT lets every later step still be checked and named by SCOPED_TRACE
    // after a mismatch.
    EXPECT_EQ(Encoded(container, record), WholeFile(record));
  }
}

TEST(IncrementalContainerTest, SeededChangesOfEverySizeGiveTheBytesOfAWholeEncoding) {
  // Tiny payloads put several pieces into one cipher block; sizes and bytes change at random.
  std::mt19937 random(23);
  CMonitorStateRecord record = MakeRecord();
  record.block = MakeBlock("000010000100001", {1, 2, 3});
  CIncrementalContainer container;
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    auto& images = record.block->images;
    // Only sub-images 1 and 2 are never erased, so the map holds two or three entries and the
    // modulo never divides by zero.
    CSubImage& image =
        std::next(images.begin(), static_cast<long>(random() % images.size()))->second;
    switch (random() % 5) {
      case 0:
        // The new size is from 1 to 20 bytes, so later rounds can always pick a byte to change in
        // case 1.
        image.payload = CopyPayload(Bytes(1 + random() % 20, static_cast<std::uint8_t>(round)));
        break;
      case 1:
        image.payload = WithByteChanged(image.payload, random() % image.payload->size());
        break;
      case 2:
        // Stage values are 100 to 600 in steps of 100.
        record.stage = static_cast<std::uint16_t>(100 * (1 + random() % 6));
        break;
      case 3:
        image.duration = static_cast<std::uint16_t>(random());
        break;
      default:
        // The last sub-image comes and goes.
        if (images.size() == 3) {
          images.erase(3);
        } else {
          images.emplace(3, testing::MakeSubImage(3, 1 + random() % 20));
        }
    }
    // ASSERT stops at the first wrong round; once the container has gone astray, later rounds
    // would only repeat the failure.
    ASSERT_EQ(Encoded(container, record), WholeFile(record));
  }
}

// The container first holds a valid encoding. The empty Encode must then throw that away rather
// than leave the old file in place. The encoding after the refusal must still match a whole
// encoding, so nothing stale from before is reused.
TEST(IncrementalContainerTest, AnEmptyPlaintextIsRefusedAndNothingOfTheLastIsKept) {
  CMonitorStateRecord record = MakeRecord();
  record.block = MakeBlock("000010000100001", {1});
  CIncrementalContainer container;
  Encoded(container, record);
  EXPECT_EQ(container.Encode({}), kErrNothingToWrite);
  EXPECT_TRUE(container.File().empty());
  record.stage = 200;
  EXPECT_EQ(Encoded(container, record), WholeFile(record));
}

}  // namespace
}  // namespace lf
