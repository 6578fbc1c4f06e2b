/*
 * Checks the byte layouts of the update objects against fixed offsets and round trips. The objects
 * are packages with a 0x800-byte header and a table of 27-byte block entries, firmware blocks with
 * up to three sub-images, single-image files and 128-byte state records. Each layout has one test
 * that writes an object, checks bytes at fixed offsets and parses them back. Another test starts
 * from valid bytes and corrupts one field at a time; each corruption must give kErrInvalid. The
 * last test checks that ParseUpdateObject picks the layout by the leading 16-bit kind.
 */
#include "updatefile/layouts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/byte_order.h"
#include "tests/updatefile/update_fixtures.h"
#include "updatefile/update_object.h"

namespace lf {
namespace {

using testing::Field16;
using testing::MakeBlock;
using testing::MakePackage;
using testing::MakeRecord;
using testing::MakeSubImage;

using Bytes = std::vector<std::uint8_t>;
using Mutation = std::function<void(Bytes&)>;

// Serialises and flags a failing writer while still returning its bytes, so tests can keep going
// on the output.
Bytes Serialised(const CUpdatePackage& package) {
  Bytes bytes;
  EXPECT_EQ(SerialisePackage(package, &bytes), kResultOk);
  return bytes;
}

Bytes Serialised(const CFirmwareBlock& block) {
  Bytes bytes;
  EXPECT_EQ(SerialiseFirmwareBlock(block, &bytes), kResultOk);
  return bytes;
}

// Compares sub-images by id, duration, region and payload bytes. Payload objects are dereferenced,
// so equal bytes in different objects count as the same.
void ExpectSameSubImages(const CFirmwareBlock& a, const CFirmwareBlock& b) {
  ASSERT_EQ(a.images.size(), b.images.size());
  for (const auto& [id, image] : a.images) {
    const CSubImage& other = b.images.at(id);
    EXPECT_EQ(image.duration, other.duration);
    EXPECT_EQ(image.start, other.start);
    EXPECT_EQ(image.end, other.end);
    EXPECT_EQ(*image.payload, *other.payload);
  }
}

TEST(PackageLayout, WritesTheDocumentedBytesAndReadsThemBack) {
  // Keys out of order on purpose: the writer lays blocks out in ascending key order.
  const CUpdatePackage package = MakePackage({"000020000000000", "000010000000000"});
  const Bytes bytes = Serialised(package);
  // The package header takes 0x800 bytes, and each block's serialised form follows it with no gap,
  // so the file length is 0x800 plus the sum of the block sizes.
  std::size_t expected = 0x800;
  for (const auto& [key, block] : package.blocks) {
    expected += Serialised(block).size();
  }
  ASSERT_EQ(bytes.size(), expected);
  EXPECT_EQ(LoadLe16(&bytes[0x000]), 32);
  EXPECT_EQ(std::string(bytes.begin() + 2, bytes.begin() + 8), "KT301A");
  // The target version field starts at 0x13 and holds the 15 characters.
  EXPECT_EQ(std::string(bytes.begin() + 0x13, bytes.begin() + 0x22), "000010000200003");
  EXPECT_EQ(LoadLe16(&bytes[0x33]), 2);
  // Table entries start at 0x35. Each is 27 bytes: a 16-byte key, the block's LE32 offset at +16
  // counted from 0x800, and its LE32 size at +20.
  EXPECT_EQ(std::string(bytes.begin() + 0x35, bytes.begin() + 0x44), "000010000000000");
  EXPECT_EQ(LoadLe32(&bytes[0x35 + 16]), 0u) << "first block at offset 0";
  const std::uint32_t firstSize = LoadLe32(&bytes[0x35 + 20]);
  // The second entry's offset equals the first block's size, so the first block ends where the
  // second begins.
  EXPECT_EQ(LoadLe32(&bytes[0x35 + 27 + 16]), firstSize) << "blocks back to back";
  EXPECT_EQ(LoadLe16(&bytes[0x800]), 16) << "block kind";

  CUpdatePackage read;
  ASSERT_EQ(ParsePackage(bytes, &read), kResultOk);
  EXPECT_EQ(read.model, Field16("KT301A"));
  EXPECT_EQ(read.targetVersion, Field16("000010000200003"));
  ASSERT_EQ(read.blocks.size(), 2u);
  for (const auto& [key, block] : package.blocks) {
    ExpectSameSubImages(block, read.blocks.at(key));
    EXPECT_EQ(read.blocks.at(key).key, key);
  }
}

TEST(PackageLayout, KindFollowsTheBlockCountWhateverTheFileSays) {
  Bytes one = Serialised(MakePackage({"000010000000000"}));
  Bytes two = Serialised(MakePackage({"000010000000000", "000020000000000"}));
  // Kind 32 is written into a one-block file and kind 16 into a two-block file. The parser must
  // take the kind from the block count, not from these bytes.
  StoreLe16(one.data(), 32);
  StoreLe16(two.data(), 16);
  CUpdatePackage read;
  ASSERT_EQ(ParsePackage(one, &read), kResultOk);
  EXPECT_EQ(read.Kind(), 16);
  ASSERT_EQ(ParsePackage(two, &read), kResultOk);
  EXPECT_EQ(read.Kind(), 32);
  // Only the low byte is read; LE16 32 has 32 in byte 0.
  EXPECT_EQ(Serialised(read)[0], 32) << "the writer writes the derived kind";
}

TEST(PackageLayout, ModelFieldMatchesByItsStart) {
  const struct {
    std::string model;
    bool valid;
  } cases[] = {{"KT301A", true},
               {"KT301A-PLUSXYZ12", true},
               {"kt301a", false},
               {"KT301", false},
               {"", false}};
  for (const auto& c : cases) {
    CUpdatePackage read;
    EXPECT_EQ(ParsePackage(Serialised(MakePackage({"000010000000000"}, c.model)), &read),
              c.valid ? kResultOk : kErrInvalid)
        << c.model;
  }
}

TEST(PackageLayout, MalformedPackagesAreRefused) {
  const Bytes good = Serialised(MakePackage({"000010000000000", "000020000000000"}));
  // Offset of the second table entry, one 27-byte entry after the first.
  const std::size_t entry1 = 0x35 + 27;
  const struct {
    const char* name;
    Mutation mutate;
  } cases[] = {
      {"shorter than the header", [](Bytes& b) { b.resize(0x7FF); }},
      {"kind 17", [](Bytes& b) { StoreLe16(b.data(), 17); }},
      {"74 table entries", [](Bytes& b) { StoreLe16(&b[0x33], 74); }},
      {"65535 table entries", [](Bytes& b) { StoreLe16(&b[0x33], 0xFFFF); }},
      {"repeated key", [](Bytes& b) { std::copy_n(&b[0x35], 16, &b[entry1]); }},
      {"offset past the end", [=](Bytes& b) { StoreLe32(&b[entry1 + 16], 0x7FFFFFFF); }},
      {"size past the end", [=](Bytes& b) { StoreLe32(&b[entry1 + 20], 0xFFFFFFFF); }},
      {"block shorter than its header", [=](Bytes& b) { StoreLe32(&b[entry1 + 20], 0xFF); }},
      {"block kind 17", [](Bytes& b) { StoreLe16(&b[0x800], 17); }},
      {"plaintext cut in the last block", [](Bytes& b) { b.resize(b.size() - 1); }},
  };
  for (const auto& c : cases) {
    Bytes bytes = good;
    c.mutate(bytes);
    CUpdatePackage read;
    EXPECT_EQ(ParsePackage(bytes, &read), kErrInvalid) << c.name;
  }
}

// Zero blocks parse as kind 16, like one block. The writer lays out 73 blocks, and a 74th makes it
// fail with an empty output buffer.
TEST(PackageLayout, NoBlocksIsAValidKind16AndSeventyFourCannotBeWritten) {
  CUpdatePackage read;
  ASSERT_EQ(ParsePackage(Serialised(MakePackage({})), &read), kResultOk);
  EXPECT_EQ(read.Kind(), 16);
  EXPECT_TRUE(read.blocks.empty());

  CUpdatePackage big = MakePackage({});
  for (int i = 0; i < 73; ++i) {
    // Keys "10000" to "10072" are all distinct, so each emplace adds a block.
    big.blocks.emplace(Field16(std::to_string(10000 + i)), MakeBlock("k", {1}));
  }
  Bytes bytes;
  ASSERT_EQ(SerialisePackage(big, &bytes), kResultOk);
  ASSERT_EQ(ParsePackage(bytes, &read), kResultOk);
  EXPECT_EQ(read.blocks.size(), 73u);
  big.blocks.emplace(Field16("99999"), MakeBlock("k", {1}));
  EXPECT_EQ(SerialisePackage(big, &bytes), kErrInvalid);
  EXPECT_TRUE(bytes.empty());
}

TEST(BlockLayout, SubImageRules) {
  // A block's own table also starts at 0x35, with its entry count at 0x33. Each entry holds the id
  // as LE16 at +0, a value at +2 and the size as LE32 at +6. The first sub-image header starts at
  // 0x100, with its id at +0 and its payload size as LE32 at +0x12.
  const std::size_t entry0 = 0x35;
  const struct {
    const char* name;
    std::vector<std::uint16_t> ids;
    Mutation mutate;
    bool valid;
  } cases[] = {
      {"ids 1 and 3 only", {1, 3}, [](Bytes&) {}, true},
      {"no sub-images", {}, [](Bytes&) {}, true},
      {"two entries of id 2", {1, 2}, [](Bytes& b) { StoreLe16(&b[entry0], 2); }, false},
      {"id 4", {1}, [](Bytes& b) { StoreLe16(&b[entry0], 4); }, false},
      {"header id differs from table id", {1}, [](Bytes& b) { StoreLe16(&b[0x100], 2); }, false},
      {"table size exactly 128",
       {1},
       [](Bytes& b) {
         // Table size and header payload size are made to agree on a bare 128-byte header, so the
         // refusal here comes from the empty payload alone.
         StoreLe32(&b[entry0 + 6], 128);
         StoreLe32(&b[0x100 + 0x12], 0);
       },
       false},
      {"payload size 0", {1}, [](Bytes& b) { StoreLe32(&b[0x100 + 0x12], 0); }, false},
      {"payload size differs from table",
       {1},
       [](Bytes& b) { StoreLe32(&b[0x100 + 0x12], LoadLe32(&b[0x100 + 0x12]) - 1); },
       false},
      {"entry past the block", {1}, [](Bytes& b) { StoreLe32(&b[entry0 + 2], 1); }, false},
      {"four entries", {1, 2, 3}, [](Bytes& b) { StoreLe16(&b[0x33], 4); }, false},
  };
  for (const auto& c : cases) {
    Bytes bytes = Serialised(MakeBlock("000010000000000", c.ids));
    c.mutate(bytes);
    CFirmwareBlock read;
    EXPECT_EQ(ParseFirmwareBlock(bytes, &read), c.valid ? kResultOk : kErrInvalid) << c.name;
    if (c.valid) {
      ExpectSameSubImages(MakeBlock("000010000000000", c.ids), read);
    }
  }
}

TEST(BlockLayout, WriterRefusesSubImagesItCannotLayOut) {
  CFirmwareBlock block = MakeBlock("k", {1});
  // A null payload and an id above 3 are refused by the writer as well as by the parser.
  block.images.at(1).payload = nullptr;
  Bytes bytes;
  EXPECT_EQ(SerialiseFirmwareBlock(block, &bytes), kErrInvalid);
  block = MakeBlock("k", {});
  block.images.emplace(4, MakeSubImage(4, 10));
  EXPECT_EQ(SerialiseFirmwareBlock(block, &bytes), kErrInvalid);
}

CImageFile MakeImageFile() {
  CImageFile file;
  file.model = "PV410";
  file.text = "V1.02";
  file.image = MakeSubImage(2, 300);
  return file;
}

TEST(ImageFileLayout, RoundTripWithFillerBytes) {
  Bytes bytes;
  ASSERT_EQ(SerialiseImageFile(MakeImageFile(), &bytes), kResultOk);
  // A 128-byte header followed by the 300-byte payload, with nothing else.
  ASSERT_EQ(bytes.size(), 128u + 300u);
  // The model is written at 0x04 as "PV410" and a NUL. The rest of the header keeps 0xFF filler,
  // and the second write reproducing the bytes shows the filler survives a parse.
  EXPECT_EQ(bytes[0x04 + 5], 0) << "the model's NUL";
  EXPECT_EQ(bytes[0x04 + 6], 0xFF) << "the rest keeps the filler";
  EXPECT_EQ(bytes[0x14], 0xFF);
  EXPECT_EQ(bytes[0x7F], 0xFF);
  CImageFile read;
  ASSERT_EQ(ParseImageFile(bytes, &read), kResultOk);
  EXPECT_EQ(read.text, "V1.02");
  // The parsed model keeps the NUL, so the first six characters include it.
  EXPECT_EQ(read.model.substr(0, 6), std::string("PV410\0", 6));
  EXPECT_EQ(read.image.id, 2);
  EXPECT_EQ(*read.image.payload, *MakeImageFile().image.payload);
  Bytes again;
  ASSERT_EQ(SerialiseImageFile(read, &again), kResultOk);
  EXPECT_EQ(again, bytes);
}

TEST(ImageFileLayout, MalformedImageFilesAreRefused) {
  Bytes good;
  ASSERT_EQ(SerialiseImageFile(MakeImageFile(), &good), kResultOk);
  const struct {
    const char* name;
    Mutation mutate;
  } cases[] = {
      {"shorter than the header", [](Bytes& b) { b.resize(127); }},
      {"id 0", [](Bytes& b) { StoreLe16(&b[0x02], 0); }},
      {"id 4", [](Bytes& b) { StoreLe16(&b[0x02], 4); }},
      {"payload size 0", [](Bytes& b) { StoreLe32(&b[0x25], 0); }},
      {"payload past the end", [](Bytes& b) { StoreLe32(&b[0x25], 301); }},
      {"payload size 4 GiB", [](Bytes& b) { StoreLe32(&b[0x25], 0xFFFFFFFF); }},
      {"unsupported model", [](Bytes& b) { b[0x04] = 'X'; }},
  };
  for (const auto& c : cases) {
    Bytes bytes = good;
    c.mutate(bytes);
    CImageFile read;
    EXPECT_EQ(ParseImageFile(bytes, &read), kErrInvalid) << c.name;
  }
}

TEST(StateRecordLayout, RoundTripWithAndWithoutBlock) {
  CMonitorStateRecord record = MakeRecord();
  Bytes bytes;
  ASSERT_EQ(SerialiseStateRecord(record, &bytes), kResultOk);
  // A record without a block is exactly its 128-byte header.
  ASSERT_EQ(bytes.size(), 128u) << "exactly the header: no block";
  // Stage 100 is stored as LE16 at 0x1D, setting 22 as LE16 at 0x43 and setting B8 as one byte at
  // 0x3F.
  EXPECT_EQ(LoadLe16(&bytes[0x1D]), 100);
  EXPECT_EQ(LoadLe16(&bytes[0x43]), 0x1234);
  EXPECT_EQ(bytes[0x3F], 1);
  CMonitorStateRecord read;
  ASSERT_EQ(ParseStateRecord(bytes, &read), kResultOk);
  EXPECT_FALSE(read.block.has_value());
  EXPECT_EQ(read.serial, std::string("SN123456\0", 9));

  record.block = MakeBlock("000010000000000", {2, 3});
  ASSERT_EQ(SerialiseStateRecord(record, &bytes), kResultOk);
  EXPECT_EQ(bytes.size(), 128u + Serialised(*record.block).size());
  // Five zero bytes after the block, as cipher padding would add, must not break the parse.
  bytes.resize(bytes.size() + 5, 0);  // cipher padding is ignored
  ASSERT_EQ(ParseStateRecord(bytes, &read), kResultOk);
  ASSERT_TRUE(read.block.has_value());
  ExpectSameSubImages(*record.block, *read.block);
}

TEST(StateRecordLayout, FieldRulesAreChecked) {
  Bytes good;
  ASSERT_EQ(SerialiseStateRecord(MakeRecord(), &good), kResultOk);
  const struct {
    const char* name;
    Mutation mutate;
    bool valid;
  } cases[] = {
      {"stage 1000", [](Bytes& b) { StoreLe16(&b[0x1D], 1000); }, true},
      {"stage 700", [](Bytes& b) { StoreLe16(&b[0x1D], 700); }, false},
      {"setting B8 = 2", [](Bytes& b) { b[0x3F] = 2; }, false},
      {"setting 53 = 2", [](Bytes& b) { b[0x42] = 2; }, false},
      {"setting 22 = 0xFFFF", [](Bytes& b) { StoreLe16(&b[0x43], 0xFFFF); }, true},
      {"unsupported model", [](Bytes& b) { b[0x03] = 'x'; }, false},
      {"shorter than the header", [](Bytes& b) { b.resize(127); }, false},
      {"broken block behind the header", [](Bytes& b) { b.resize(128 + 256, 0); }, false},
  };
  for (const auto& c : cases) {
    Bytes bytes = good;
    c.mutate(bytes);
    CMonitorStateRecord read;
    EXPECT_EQ(ParseStateRecord(bytes, &read), c.valid ? kResultOk : kErrInvalid) << c.name;
  }
}

TEST(UpdateObject, KindSelectsTheLayoutAndUnknownKindsAreRefused) {
  Bytes package = Serialised(MakePackage({"000010000000000"}));
  UpdateObject object;
  ASSERT_EQ(ParseUpdateObject(package, &object), kResultOk);
  EXPECT_TRUE(std::holds_alternative<CUpdatePackage>(object));
  // The rest of the bytes stay a valid package; only the kind changes, and every one of these
  // kinds must be refused.
  for (int kind : {0, 2, 15, 33, 255, 257, 0xFFFF}) {
    StoreLe16(package.data(), static_cast<std::uint16_t>(kind));
    EXPECT_EQ(ParseUpdateObject(package, &object), kErrInvalid) << kind;
  }
  // Empty and one-byte inputs are too short to hold the 16-bit kind.
  EXPECT_EQ(ParseUpdateObject(Bytes{}, &object), kErrInvalid);
  EXPECT_EQ(ParseUpdateObject(Bytes{1}, &object), kErrInvalid);
}

}  // namespace
}  // namespace lf
