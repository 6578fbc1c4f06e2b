/*
 * Tests how a monitor's 15-digit version picks a block from a package, and what the store does
 * with packages. It covers whether a one-block package fits, extracting the fitting block into a
 * new package, and attaching a package to the state record in use. Fixtures are written by
 * SaveObject and loaded through LoadUpdateFile, so each test goes through the store's own loading
 * path. Items are then read by number with GetFileItem.
 */
#include <gtest/gtest.h>

#include <array>

#include "tests/updatefile/update_fixtures.h"
#include "updatefile/block_search.h"
#include "updatefile/update_file_store.h"

namespace lf {
namespace {

using testing::Field16;
using testing::MakeBlock;
using testing::MakePackage;
using testing::MakeRecord;
using testing::SaveObject;
using testing::TempFolder;

TEST(BlockSearch, CandidatesOpenTheGroupsInOrder) {
  // With groups a, b, c, the order is abc, ab0, a0c, a00, 0bc, 0b0, 00c, 000: the later groups are
  // zeroed first, as in counting down three bits with the first group highest. A sixteenth
  // character is ignored; fourteen characters give no candidates.
  EXPECT_EQ(BlockKeyCandidates("111112222233333"),
            (std::vector<std::string>{"111112222233333", "111112222200000", "111110000033333",
                                      "111110000000000", "000002222233333", "000002222200000",
                                      "000000000033333", "000000000000000"}));
  EXPECT_EQ(BlockKeyCandidates("1111122222333339").front(), "111112222233333");
  EXPECT_TRUE(BlockKeyCandidates("11111222223333").empty());
}

TEST(BlockSearch, TheMoreSpecificKeyWins) {
  const std::string v = "111112222233333";
  const struct {
    std::vector<std::string> keys;
    std::optional<std::string> chosen;
  } cases[] = {
      // Candidate 4 (first group and ten zeros) is tried before candidate 7.
      {{"111110000000000", "000000000033333"}, "111110000000000"},
      {{"000000000000000", "111112222200000"}, "111112222200000"},
      {{"111112222233333", "111112222200000"}, "111112222233333"},
      {{"000000000000000"}, "000000000000000"},
      {{"111112222233334", "211112222233333"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const CUpdatePackage package = MakePackage(c.keys);
    EXPECT_EQ(FindFittingBlockKey(v, package), c.chosen) << c.keys.front();
  }
  // An empty version has no candidates, so not even the key of all zeros is found.
  EXPECT_EQ(FindFittingBlockKey("", MakePackage({"000000000000000"})), std::nullopt);
}

class PackageOpsTest : public ::testing::Test {
 protected:
  // Saves the object, loads it back, and fails the test on any error. The handle stays
  // value-initialised if the load fails.
  FileHandle Load(const std::string& name, const UpdateObject& object) {
    FileHandle handle{};
    EXPECT_EQ(store_.LoadUpdateFile(SaveObject(folder_, name, object), &handle), kResultOk);
    return handle;
  }
  // The buffer starts zeroed, and the result is read up to the first NUL.
  std::string Text(int item, FileHandle handle) {
    std::array<char, 32> buffer{};
    EXPECT_EQ(store_.GetFileItem(item, buffer.data(), buffer.size(), handle), kResultOk);
    return buffer.data();
  }
  // Item `item` gives a SubImageInfo whose location ResolvePayload turns into bytes. These are
  // copied out of the span into a vector.
  std::vector<std::uint8_t> PayloadOf(int item, FileHandle handle) {
    SubImageInfo info;
    std::span<const std::uint8_t> bytes;
    EXPECT_EQ(store_.GetFileItem(item, &info, sizeof info, handle), kResultOk);
    EXPECT_EQ(store_.ResolvePayload(info, &bytes), kResultOk);
    return {bytes.begin(), bytes.end()};
  }
  // Creating a record is not enough: attaching also needs it set in use.
  FileHandle InUseRecord(const std::string& model = "KT301A") {
    FileHandle record{};
    EXPECT_EQ(store_.CreateStateRecord(MakeRecord(model), &record), kResultOk);
    EXPECT_EQ(store_.SetStateRecordInUse(record), kResultOk);
    return record;
  }

  TempFolder folder_;
  CUpdateFileStore store_;
};

// A package fits only when it has exactly one block and that block's key is among the version's
// candidates. A two-block package never fits, even with a fitting key. An unknown handle does not
// fit.
TEST_F(PackageOpsTest, PackageFitsMonitorOnlyForKind16) {
  const FileHandle single = Load("s.pnu", MakePackage({"111110000000000"}));
  const FileHandle multi = Load("m.pnu", MakePackage({"000000000000000", "111110000000000"}));
  EXPECT_TRUE(store_.PackageFitsMonitor("111112222233333", single));
  EXPECT_FALSE(store_.PackageFitsMonitor("211112222233333", single));
  EXPECT_FALSE(store_.PackageFitsMonitor("111112222233333", multi));
  EXPECT_FALSE(store_.PackageFitsMonitor("111112222233333", FileHandle{12345}));
}

// The failing calls each return their own error and leave `extracted` untouched: a one-block
// source, an unknown handle, a version with no fitting candidate, and a null output. Items 3, 1
// and 2 hold the block key, the model and the target version. Items 13 to 15 hold sub-images 1 to
// 3, id = item - 12.
TEST_F(PackageOpsTest, ExtractBuildsAKind16PackageOfTheFittingBlock) {
  const FileHandle multi =
      Load("m.pnu", MakePackage({"111110000000000", "000000000033333", "222220000000000"}));
  const FileHandle single = Load("s.pnu", MakePackage({"111110000000000"}));
  FileHandle extracted{};
  EXPECT_EQ(store_.ExtractPackageBlock("111112222233333", single, &extracted), kErrWrongKind);
  EXPECT_EQ(store_.ExtractPackageBlock("111112222233333", FileHandle{999}, &extracted),
            kErrNotFound);
  EXPECT_EQ(store_.ExtractPackageBlock("311112222233334", multi, &extracted), kErrNoFittingBlock);
  EXPECT_EQ(store_.ExtractPackageBlock("111112222233333", multi, nullptr), kErrInvalid);
  EXPECT_EQ(extracted, FileHandle{});

  // A package of several blocks answers no block-level item until a block is extracted.
  EXPECT_FALSE(store_.HasFileItem(3, multi));
  EXPECT_FALSE(store_.HasFileItem(13, multi));
  ASSERT_EQ(store_.ExtractPackageBlock("111112222233333", multi, &extracted), kResultOk);
  EXPECT_NE(extracted, multi);
  EXPECT_EQ(Text(3, extracted), "111110000000000");
  EXPECT_EQ(Text(1, extracted), "KT301A");
  EXPECT_EQ(Text(2, extracted), "000010000200003");
  for (int item : {13, 14, 15}) {
    EXPECT_EQ(PayloadOf(item, extracted),
              *MakeBlock("k", {1, 2, 3}).images.at(static_cast<std::uint16_t>(item - 12)).payload);
  }
  EXPECT_TRUE(store_.HasFileItem(0, multi)) << "the source stays in the store";
}

TEST_F(PackageOpsTest, ExtractWithoutSubImagesCopiedFails) {
  // The key only begins with the candidate: the padded candidate names no block.
  CUpdatePackage package = MakePackage({"000000000000000"});
  package.blocks.emplace(std::string("111110000000000X"), MakeBlock("x", {1}));
  const FileHandle multi = Load("m.pnu", package);
  FileHandle extracted{};
  // The prefix finds a match, but nothing is copied, so the call gives kErrFailed and `extracted`
  // stays empty.
  EXPECT_EQ(store_.ExtractPackageBlock("111112222233333", multi, &extracted), kErrFailed);
  EXPECT_EQ(extracted, FileHandle{});
}

// The failures come in this order: no record, a record not in use, a model mismatch (KT302A
// against KT301A), a package of several blocks, and an unknown handle. After the mismatch, the
// record's target and payload items stay empty.
TEST_F(PackageOpsTest, AttachNeedsTheRecordInUseAndTheSameModel) {
  const FileHandle package = Load("p.pnu", MakePackage({"111110000000000"}, "KT302A"));
  EXPECT_EQ(store_.AttachPackageToStateRecord(package), kErrInvalid) << "no record";
  FileHandle record{};
  ASSERT_EQ(store_.CreateStateRecord(MakeRecord("KT301A"), &record), kResultOk);
  EXPECT_EQ(store_.AttachPackageToStateRecord(package), kErrInvalid) << "record not in use";
  ASSERT_EQ(store_.SetStateRecordInUse(record), kResultOk);
  EXPECT_EQ(store_.AttachPackageToStateRecord(package), kErrModelMismatch);
  EXPECT_EQ(Text(2, record), "") << "the record is unchanged";
  EXPECT_FALSE(store_.HasFileItem(13, record));
  const FileHandle multi = Load("m.pnu", MakePackage({"1", "2"}, "KT301A"));
  EXPECT_EQ(store_.AttachPackageToStateRecord(multi), kErrWrongKind);
  EXPECT_EQ(store_.AttachPackageToStateRecord(FileHandle{999}), kErrNotFound);
}

TEST_F(PackageOpsTest, AttachGivesTheRecordAnIndependentCopy) {
  const FileHandle package = Load("p.pnu", MakePackage({"111110000000000"}));
  const FileHandle record = InUseRecord();
  ASSERT_EQ(store_.AttachPackageToStateRecord(package), kResultOk);
  EXPECT_EQ(Text(2, record), "000010000200003");
  const std::vector<std::uint8_t> attached = PayloadOf(13, record);
  EXPECT_EQ(attached, PayloadOf(13, package));

  // Changing the package afterwards leaves the record as it was.
  SubImageInfo info{1, 2, 3, 0, 4};
  const std::vector<std::uint8_t> other = {9, 9, 9, 9};
  ASSERT_EQ(store_.RegisterPayload(other, &info.location), kResultOk);
  ASSERT_EQ(store_.SetFileItem(13, &info, sizeof info, package), kResultOk);
  ASSERT_EQ(store_.SetFileItem(2, "000099999900000", 15, package), kResultOk);
  EXPECT_EQ(PayloadOf(13, package), other);
  EXPECT_EQ(PayloadOf(13, record), attached);
  EXPECT_EQ(Text(2, record), "000010000200003");

  // A second attach replaces the record's block.
  const FileHandle second = Load("q.pnu", MakePackage({"000000000000000"}));
  ASSERT_EQ(store_.SetFileItem(2, "000030000000000", 15, second), kResultOk);
  SubImageInfo before;
  ASSERT_EQ(store_.GetFileItem(13, &before, sizeof before, record), kResultOk);
  ASSERT_EQ(store_.AttachPackageToStateRecord(second), kResultOk);
  EXPECT_EQ(Text(2, record), "000030000000000");
  std::span<const std::uint8_t> gone;
  // After the second attach, the record's old location resolves to nothing, so the replaced
  // block's payload is released.
  EXPECT_EQ(store_.ResolvePayload(before, &gone), kErrNotFound) << "the old block's payload";
  EXPECT_EQ(PayloadOf(13, record), PayloadOf(13, second));
}

// A package with no block is refused with kErrInvalid. The record has already taken the package's
// target version (item 2), but gains no payload item.
TEST_F(PackageOpsTest, AttachingAPackageWithoutBlockFailsAfterTakingItsTarget) {
  const FileHandle empty = Load("e.pnu", MakePackage({}));
  const FileHandle record = InUseRecord();
  EXPECT_EQ(store_.AttachPackageToStateRecord(empty), kErrInvalid);
  EXPECT_EQ(Text(2, record), "000010000200003");
  EXPECT_FALSE(store_.HasFileItem(13, record));
}

}  // namespace
}  // namespace lf
