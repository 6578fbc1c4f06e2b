/*
 * Exercises CUpdateFileStore through a fixture that saves test objects as update files in a
 * temporary folder, loads them and reads their items back. Items are numbered 0 to 15. ItemSize
 * probes each item by growing the buffer until GetFileItem accepts it, so the tables give every
 * kind's item sizes. Sub-image items come back as SubImageInfo, whose location ResolvePayload
 * turns into bytes the store keeps until the item is replaced or the files are released. The tests
 * also cover failed loads, the single state-record slot, refused settings, byte-exact save round
 * trips and the process-wide free functions.
 */
#include "updatefile/update_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "base/byte_order.h"
#include "tests/updatefile/update_fixtures.h"
#include "updatefile/container.h"
#include "updatefile/update_file_store.h"

namespace lf {
namespace {

using testing::Field16;
using testing::MakeBlock;
using testing::MakePackage;
using testing::MakeRecord;
using testing::SaveObject;
using testing::TempFolder;

// The image carries sub-image 2 with 300 bytes, so it has duration 20, start 0x2000 and end 0x2000
// + 299 = 0x212B.
CImageFile MakeImageFile() {
  CImageFile file;
  file.model = "PV410";
  file.text = "V1.02";
  file.image = testing::MakeSubImage(2, 300);
  return file;
}

// The block holds sub-images 1 and 3, with 140 and 340 bytes; item 15 later reads back sub-image
// 3.
CMonitorStateRecord RecordWithBlock() {
  CMonitorStateRecord record = MakeRecord();
  record.block = MakeBlock("000010000000000", {1, 3});
  return record;
}

class StoreTest : public ::testing::Test {
 protected:
  // A failed load counts as a test failure and returns the value-initialised handle.
  FileHandle Load(const std::string& name, const UpdateObject& object) {
    FileHandle handle{};
    EXPECT_EQ(store_.LoadUpdateFile(SaveObject(folder_, name, object), &handle), kResultOk);
    return handle;
  }
  // The item's size: the least buffer GetFileItem accepts; 0 when it is not available.
  std::size_t ItemSize(int item, FileHandle handle) {
    std::array<std::uint8_t, 64> buffer{};
    // Sizes from 0 to 64 are tried in turn, and every refusal before the first success must be
    // kErrBufferTooSmall. A result of 99 means the item did not fit in 64 bytes.
    for (std::size_t size = 0; size <= buffer.size(); ++size) {
      const ResultCode code = store_.GetFileItem(item, buffer.data(), size, handle);
      if (code == kErrItemUnavailable) {
        return 0;
      }
      if (code == kResultOk) {
        return size;
      }
      EXPECT_EQ(code, kErrBufferTooSmall);
    }
    return 99;
  }
  std::vector<std::uint8_t> Item(int item, FileHandle handle, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    EXPECT_EQ(store_.GetFileItem(item, bytes.data(), size, handle), kResultOk) << item;
    return bytes;
  }
  std::string Text(int item, FileHandle handle) {
    // The buffer starts zero-filled and GetFileItem writes only at its start, so the text ends at
    // its own NUL or at the fill.
    const std::vector<std::uint8_t> bytes = Item(item, handle, 32);
    return reinterpret_cast<const char*>(bytes.data());
  }
  SubImageInfo Info(int item, FileHandle handle) {
    SubImageInfo info;
    EXPECT_EQ(store_.GetFileItem(item, &info, sizeof info, handle), kResultOk);
    return info;
  }
  std::vector<std::uint8_t> Payload(const SubImageInfo& info) {
    // The span points into the store's bytes, so it is copied out before any later call can retire
    // them.
    std::span<const std::uint8_t> bytes;
    EXPECT_EQ(store_.ResolvePayload(info, &bytes), kResultOk);
    return {bytes.begin(), bytes.end()};
  }

  // Declared before store_, so the store is destroyed first and the folder and its files are
  // removed after it.
  TempFolder folder_;
  CUpdateFileStore store_;
};

// Loads one object of each kind into a single store and, for every item, checks both the probed
// size and HasFileItem; items 16 and -1 lie outside the table.
TEST_F(StoreTest, ItemTableOfEveryKind) {
  const FileHandle image = Load("image.pnu", MakeImageFile());
  const FileHandle single = Load("single.pnu", MakePackage({"000010000000000"}));
  const FileHandle empty = Load("empty.pnu", MakePackage({}));
  const FileHandle multi = Load("multi.pnu", MakePackage({"000010000000000", "000020000000000"}));
  const FileHandle record = Load("record.pnu", RecordWithBlock());
  // Sizes of items 0 to 15; 0 = not available.
  const struct {
    const char* name;
    FileHandle handle;
    std::array<std::size_t, 16> sizes;
  } cases[] = {
      {"kind 1, id 2", image, {2, 16, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 20, 0}},
      {"kind 16", single, {2, 16, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 20, 20}},
      {"kind 16 without block", empty, {2, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"kind 32", multi, {2, 16, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"kind 256, sub-images 1 and 3",
       record,
       {2, 17, 16, 16, 9, 1, 4, 1, 1, 1, 1, 2, 0, 20, 0, 20}},
  };
  // In these rows a package offers items 3 and 13 to 15 only when it holds exactly one block; with
  // no block, or with two as in the kind 32 row, those items are absent.
  for (const auto& c : cases) {
    for (int item = 0; item < 16; ++item) {
      const std::size_t expected = c.sizes[static_cast<std::size_t>(item)];
      EXPECT_EQ(ItemSize(item, c.handle), expected) << c.name << ", item " << item;
      // HasFileItem must agree with the probe: an item is present exactly when its size is not 0.
      EXPECT_EQ(store_.HasFileItem(item, c.handle), expected != 0) << c.name << ", " << item;
    }
    EXPECT_FALSE(store_.HasFileItem(16, c.handle));
    EXPECT_FALSE(store_.HasFileItem(-1, c.handle));
  }
}

// Reads each record item at its exact size. Numbers are stored little-endian, as LoadLe16 and
// LoadLe32 read them, and item 1 is 17 bytes: the 16-character model field plus a NUL.
TEST_F(StoreTest, ItemValuesOfARecord) {
  const FileHandle record = Load("record.pnu", RecordWithBlock());
  EXPECT_EQ(LoadLe16(Item(0, record, 2).data()), 256);
  const std::vector<std::uint8_t> model = Item(1, record, 17);
  EXPECT_EQ(std::string(model.begin(), model.end()), Field16("KT301A") + '\0');
  EXPECT_EQ(Text(4, record), "SN123456");
  EXPECT_EQ(Text(3, record), "000010000100001");
  EXPECT_EQ(LoadLe32(Item(6, record, 4).data()), 100u);
  EXPECT_EQ(Item(7, record, 1)[0], 1);
  EXPECT_EQ(LoadLe16(Item(11, record, 2).data()), 0x1234);
  // Item 15 is the block's sub-image 3, so MakeSubImage gives duration 10·3 = 30, start 0x3000 and
  // 340 bytes.
  const SubImageInfo info = Info(15, record);
  EXPECT_EQ(info.duration, 30u);
  EXPECT_EQ(info.start, 0x3000u);
  EXPECT_EQ(info.size, 340u);
  EXPECT_EQ(Payload(info), *RecordWithBlock().block->images.at(3).payload);

  // A larger buffer gets the item at its start; the bytes behind it stay as they were.
  std::array<std::uint8_t, 8> buffer;
  buffer.fill(0xAA);
  // Item 11 is 2 bytes, so little-endian 0x1234 puts 0x34 in buffer[0] and 0x12 in buffer[1], and
  // buffer[2] keeps its 0xAA.
  ASSERT_EQ(store_.GetFileItem(11, buffer.data(), buffer.size(), record), kResultOk);
  EXPECT_EQ(buffer[1], 0x12);
  EXPECT_EQ(buffer[2], 0xAA);
}

TEST_F(StoreTest, UnknownAndReleasedHandlesAreNotFound) {
  const FileHandle package = Load("p.pnu", MakePackage({"000010000000000"}));
  std::array<std::uint8_t, 32> buffer{};
  const std::uint32_t one = 1;
  // Neither the value-initialised handle nor 999 was handed out by this store, so every call on
  // them reports kErrNotFound.
  for (FileHandle handle : {FileHandle{}, FileHandle{999}}) {
    EXPECT_EQ(store_.GetFileItem(0, buffer.data(), buffer.size(), handle), kErrNotFound);
    EXPECT_EQ(store_.SetFileItem(0, &one, 4, handle), kErrNotFound);
    EXPECT_EQ(store_.SaveUpdateFile(handle, folder_ / "x.pnu"), kErrNotFound);
    EXPECT_FALSE(store_.HasFileItem(0, handle));
  }
  // With a known handle, a null buffer is refused as kErrInvalid rather than as not found.
  EXPECT_EQ(store_.GetFileItem(0, nullptr, 2, package), kErrInvalid);
  EXPECT_EQ(store_.SetFileItem(1, nullptr, 2, package), kErrInvalid);
  // Taken before the release, so its location can be tried again afterwards.
  const SubImageInfo info = Info(13, package);

  // Releasing drops the loaded objects together with their handles and payloads.
  store_.ReleaseUpdateFiles();
  EXPECT_EQ(store_.GetFileItem(0, buffer.data(), buffer.size(), package), kErrNotFound);
  std::span<const std::uint8_t> bytes;
  EXPECT_EQ(store_.ResolvePayload(info, &bytes), kErrNotFound) << "no dangling payload";
  // A new object never takes over an old handle.
  const FileHandle again = Load("p.pnu", MakePackage({"000010000000000"}));
  EXPECT_NE(again, package);
  EXPECT_EQ(store_.GetFileItem(0, buffer.data(), buffer.size(), package), kErrNotFound);
}

// Each bad input must fail with its own code and leave the caller's handle at 7.
TEST_F(StoreTest, LoadFailuresLeaveNothingBehind) {
  testing::WriteBytes(folder_ / "broken.pnu", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  CMonitorStateRecord bad = MakeRecord();
  // A stage of 700 is refused, as item 6 also refuses it in SettingItems; the object still
  // serialises, so the refusal comes when it is loaded.
  bad.stage = 700;
  const std::filesystem::path badRecord = SaveObject(folder_, "bad.pnu", bad);
  // The file encodes cleanly, but the store refuses the kind named by its first byte.
  std::vector<std::uint8_t> kindTwo(16, 0);
  kindTwo[0] = 2;
  ASSERT_EQ(EncodeFile(kindTwo, folder_ / "kind2.pnu"), kResultOk);
  testing::WriteBytes(folder_ / "two-bytes.pnu", {0, 0});  // checksum of nothing: no kind
  const struct {
    std::filesystem::path path;
    ResultCode code;
  } cases[] = {
      {folder_ / "missing.pnu", kErrCannotOpen},
      {folder_ / "broken.pnu", kErrChecksum},
      {folder_ / "two-bytes.pnu", kErrInvalid},
      {folder_ / "kind2.pnu", kErrInvalid},
      {badRecord, kErrInvalid},
      {"", kErrInvalid},
  };
  for (const auto& c : cases) {
    FileHandle handle{7};
    EXPECT_EQ(store_.LoadUpdateFile(c.path, &handle), c.code) << c.path;
    EXPECT_EQ(handle, FileHandle{7}) << "the handle is written only on success";
  }
  // A null handle pointer is refused before the file is opened, because the same missing file
  // otherwise gives kErrCannotOpen.
  EXPECT_EQ(store_.LoadUpdateFile(folder_ / "missing.pnu", nullptr), kErrInvalid);
  // The broken record did not take the record slot.
  Load("good.pnu", MakeRecord());
}

// The store holds at most one state record. While one is loaded, both loading another and creating
// one return kErrBackupLoaded, until ReleaseUpdateFiles frees the slot.
TEST_F(StoreTest, OneStateRecordUntilReleased) {
  const std::filesystem::path file = SaveObject(folder_, "r.pnu", MakeRecord());
  FileHandle first{};
  ASSERT_EQ(store_.LoadUpdateFile(file, &first), kResultOk);
  FileHandle second{};
  EXPECT_EQ(store_.LoadUpdateFile(file, &second), kErrBackupLoaded);
  EXPECT_EQ(store_.CreateStateRecord(MakeRecord(), &second), kErrBackupLoaded);
  store_.ReleaseUpdateFiles();
  EXPECT_EQ(store_.LoadUpdateFile(file, &second), kResultOk);
}

// Creation refuses an unsupported model with kErrNotSupported, and refuses a stage of 150, a
// setting53 of 3 or a null handle pointer with kErrInvalid.
TEST_F(StoreTest, CreateStateRecordChecksItsFields) {
  FileHandle handle{};
  CMonitorStateRecord fields = MakeRecord("XX100");
  EXPECT_EQ(store_.CreateStateRecord(fields, &handle), kErrNotSupported);
  fields = MakeRecord();
  fields.stage = 150;
  EXPECT_EQ(store_.CreateStateRecord(fields, &handle), kErrInvalid);
  fields = MakeRecord();
  fields.setting53 = 3;
  EXPECT_EQ(store_.CreateStateRecord(fields, &handle), kErrInvalid);
  EXPECT_EQ(store_.CreateStateRecord(MakeRecord(), nullptr), kErrInvalid);
  fields = MakeRecord();
  fields.block = MakeBlock("k", {1});  // a new record has no block
  ASSERT_EQ(store_.CreateStateRecord(fields, &handle), kResultOk);
  // Item 13 is absent because the block passed in the fields is not kept.
  EXPECT_FALSE(store_.HasFileItem(13, handle));
  EXPECT_EQ(Text(4, handle), "SN123456");
}

TEST_F(StoreTest, SettingItems) {
  const FileHandle package = Load("p.pnu", MakePackage({"000010000000000"}));
  const FileHandle record = Load("r.pnu", MakeRecord());
  const char* longModel = "KT301A-ABCDEFGHIJKLMNOP";
  // The text is 23 characters plus a NUL; only the first 16 are kept.
  ASSERT_EQ(store_.SetFileItem(1, longModel, std::strlen(longModel) + 1, package), kResultOk);
  EXPECT_EQ(Text(1, package), "KT301A-ABCDEFGHI") << "at most the field width";
  EXPECT_EQ(ItemSize(1, package), 16u) << "the item is as long as its text";
  // A text of 15 bytes without a NUL is accepted, and the item then reports exactly 15 bytes.
  ASSERT_EQ(store_.SetFileItem(2, "000090000000000", 15, package), kResultOk);
  EXPECT_EQ(ItemSize(2, package), 15u);
  const std::uint16_t kind = 32;
  EXPECT_EQ(store_.SetFileItem(0, &kind, 2, package), kResultOk);
  EXPECT_EQ(LoadLe16(Item(0, package, 2).data()), 16) << "the kind follows the blocks";
  // A package has no item 4, so setting it is refused as unavailable.
  EXPECT_EQ(store_.SetFileItem(4, "x", 1, package), kErrItemUnavailable);

  // Each value goes in as 4 bytes. Stage takes 400 but not 700, item 7 takes 1 but not 2, and item
  // 10 refuses 2.
  const struct {
    int item;
    std::uint32_t value;
    ResultCode code;
  } numbers[] = {
      {6, 400, kResultOk}, {6, 700, kErrInvalid}, {7, 1, kResultOk},       {7, 2, kErrInvalid},
      {8, 0, kResultOk},   {10, 2, kErrInvalid},  {11, 0xBEEF, kResultOk}, {5, 1, kResultOk},
  };
  for (const auto& n : numbers) {
    EXPECT_EQ(store_.SetFileItem(n.item, &n.value, 4, record), n.code) << n.item << '=' << n.value;
  }
  EXPECT_EQ(LoadLe32(Item(6, record, 4).data()), 400u);
  EXPECT_EQ(LoadLe16(Item(11, record, 2).data()), 0xBEEF);
  EXPECT_EQ(Item(10, record, 1)[0], 0) << "a refused value leaves the old one";
  // A record refuses an unsupported model here too, as CreateStateRecord does.
  EXPECT_EQ(store_.SetFileItem(1, "XX100", 5, record), kErrInvalid);
  // Item 4 holds at most 9 characters, matching its size of 9 in the record row, so 12 characters
  // are cut to ABCDEFGHI.
  EXPECT_EQ(store_.SetFileItem(4, "ABCDEFGHIJKL", 12, record), kResultOk);
  EXPECT_EQ(Text(4, record), "ABCDEFGHI");
}

// Turns on one of the four 1-byte settings at a time with the others off, then checks that only
// that one reads back as 1, so no two settings share storage.
TEST_F(StoreTest, EachRecordSettingReadsBackAlone) {
  const FileHandle record = Load("r.pnu", MakeRecord());
  const std::uint8_t zero = 0;
  const std::uint8_t one = 1;
  const int settings[] = {kItemSettingB8, kItemSetting54, kItemSetting45, kItemSetting53};
  for (int on : settings) {
    for (int item : settings) {
      ASSERT_EQ(store_.SetFileItem(item, item == on ? &one : &zero, 1, record), kResultOk);
    }
    for (int item : settings) {
      EXPECT_EQ(Item(item, record, 1)[0], item == on ? 1 : 0) << "set " << on << ", read " << item;
    }
  }
  const std::uint8_t monitorKind = 7;
  ASSERT_EQ(store_.SetFileItem(kItemMonitorKind, &monitorKind, 1, record), kResultOk);
  EXPECT_EQ(Item(kItemMonitorKind, record, 1)[0], 7);
  ASSERT_EQ(store_.SetFileItem(kItemPreviousVersion, "000020000300004", 15, record), kResultOk);
  EXPECT_EQ(Text(kItemPreviousVersion, record), "000020000300004");
  EXPECT_EQ(Text(kItemTargetVersion, record), "") << "the target version is a field of its own";
}

TEST_F(StoreTest, SettingASubImageCopiesItsPayloadAndRetiresTheOldReference) {
  const FileHandle package = Load("p.pnu", MakePackage({"000010000000000"}));
  const SubImageInfo old = Info(14, package);
  std::vector<std::uint8_t> bytes = testing::Bytes(77, 9);
  // Holds duration 5, start 0x100, end 0x14C and size 77, since 0x14C − 0x100 + 1 = 77; the
  // location stays 0 until RegisterPayload fills it in.
  SubImageInfo info{5, 0x100, 0x14C, 0, 77};
  ASSERT_EQ(store_.RegisterPayload(bytes, &info.location), kResultOk);
  // SetFileItem takes the registered bytes for item 14 and retires the location the item held
  // before.
  ASSERT_EQ(store_.SetFileItem(14, &info, sizeof info, package), kResultOk);
  bytes[0] ^= 0xFF;  // the caller's bytes are not the store's
  const SubImageInfo now = Info(14, package);
  EXPECT_EQ(now.duration, 5u);
  EXPECT_EQ(now.end, 0x14Cu);
  EXPECT_EQ(now.size, 77u);
  EXPECT_EQ(Payload(now), testing::Bytes(77, 9));
  std::span<const std::uint8_t> gone;
  EXPECT_EQ(store_.ResolvePayload(old, &gone), kErrNotFound);

  SubImageInfo bad = info;
  // A location the store does not hold is refused.
  bad.location = 12345;
  EXPECT_EQ(store_.SetFileItem(14, &bad, sizeof bad, package), kErrInvalid);
  bad = info;
  bad.size = 78;  // more than the bytes behind the reference
  EXPECT_EQ(store_.SetFileItem(14, &bad, sizeof bad, package), kErrInvalid);
  // 19 bytes is one short of the 20-byte SubImageInfo, so the item is refused.
  EXPECT_EQ(store_.SetFileItem(14, &info, 19, package), kErrInvalid);
}

// Repeated reads of one sub-image item must return the same location each time, so reads register
// no new payload references, and different sub-images have different locations.
TEST_F(StoreTest, APayloadKeepsOneReferenceUntilReplaced) {
  const FileHandle image = Load("image.pnu", MakeImageFile());
  const FileHandle record = Load("record.pnu", RecordWithBlock());
  for (const auto& [item, handle] : {std::pair{14, image}, {13, record}, {15, record}}) {
    const SubImageInfo first = Info(item, handle);
    for (int read = 0; read < 5000; ++read) {
      ASSERT_EQ(Info(item, handle).location, first.location) << item << ", read " << read;
    }
    EXPECT_EQ(Payload(first).size(), first.size);
  }
  EXPECT_NE(Info(13, record).location, Info(15, record).location);

  const SubImageInfo old = Info(14, image);
  SubImageInfo info{5, 0, 9, 0, 10};
  ASSERT_EQ(store_.RegisterPayload(testing::Bytes(10, 4), &info.location), kResultOk);
  ASSERT_EQ(store_.SetFileItem(14, &info, sizeof info, image), kResultOk);
  const SubImageInfo now = Info(14, image);
  // Replacing the item gives it a new location, which later reads keep returning, while the old
  // location stops resolving.
  EXPECT_NE(now.location, old.location);
  EXPECT_EQ(Info(14, image).location, now.location);
  std::span<const std::uint8_t> gone;
  EXPECT_EQ(store_.ResolvePayload(old, &gone), kErrNotFound);
  EXPECT_EQ(Payload(now), testing::Bytes(10, 4));
}

// Saving a loaded object must reproduce its file byte for byte. The release before each load
// leaves the store empty, so the record meets no earlier record in its slot.
TEST_F(StoreTest, SaveAndLoadRoundTripOfEveryKind) {
  const std::pair<std::string, UpdateObject> objects[] = {
      {"image", MakeImageFile()},
      {"single", MakePackage({"000010000000000"})},
      {"multi", MakePackage({"000010000000000", "000020000000000", "000000000000000"})},
      {"record", RecordWithBlock()},
  };
  for (const auto& [name, object] : objects) {
    store_.ReleaseUpdateFiles();
    const FileHandle loaded = Load(name + ".pnu", object);
    ASSERT_EQ(store_.SaveUpdateFile(loaded, folder_ / (name + "-saved.pnu")), kResultOk);
    EXPECT_EQ(testing::ReadBytes(folder_ / (name + "-saved.pnu")),
              testing::ReadBytes(folder_ / (name + ".pnu")))
        << name;
  }
}

// The free functions reach one process-wide store. A handle from LoadUpdateFile works with
// HasFileItem and GetFileItem, SubImagePayload points into the stored bytes, and
// ReleaseUpdateFiles empties the store.
TEST(ProcessWideStore, FreeFunctionsReachOneStore) {
  TempFolder folder;
  FileHandle handle{};
  ASSERT_EQ(LoadUpdateFile(SaveObject(folder, "p.pnu", MakePackage({"000010000000000"})), &handle),
            kResultOk);
  SubImageInfo info;
  ASSERT_TRUE(HasFileItem(13, handle));
  ASSERT_EQ(GetFileItem(13, &info, sizeof info, handle), kResultOk);
  const std::uint8_t* payload = SubImagePayload(info);
  ASSERT_NE(payload, nullptr);
  // A sub-image's bytes depend only on its id, so a fresh block's sub-image 1 matches the loaded
  // one.
  const std::vector<std::uint8_t> expected = *MakeBlock("k", {1}).images.at(1).payload;
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), payload));
  // The string passed in is the target version MakePackage writes into every package.
  EXPECT_TRUE(PackageFitsMonitor("000010000200003", handle));
  ReleaseUpdateFiles();
  // After the release the same info yields nullptr, not a pointer into freed bytes.
  EXPECT_EQ(SubImagePayload(info), nullptr);
  EXPECT_FALSE(HasFileItem(0, handle));
}

}  // namespace
}  // namespace lf
