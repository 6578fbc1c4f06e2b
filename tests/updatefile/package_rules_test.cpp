/*
 * Checks the rules an update package must keep: the target-version text, the address and payload
 * bounds of each loader sub-image, and the package checks that combine them. Each table case goes
 * through IsTargetVersionText, CheckSubImageRules or CheckPackageRules. For the latter two, the
 * test also checks that a failing case fills the `broken` text and a passing one leaves it empty.
 */
#include "updatefile/package_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/updatefile/update_fixtures.h"

namespace lf {
namespace {

using testing::Field16;

// The text is three five-digit groups, each at most 65535. Both the plain 15-character text and
// its Field16 form pass. Sixteen characters, fourteen digits, letters or dashes fail.
TEST(PackageRules, TargetVersionIsThreeVersionWords) {
  const struct {
    std::string field;
    bool valid;
  } cases[] = {
      {Field16("100100000010010"), true},  {"100100000010010", true},
      {Field16("000000000000000"), true},  {Field16("655356553565535"), true},
      {Field16("655366553565535"), false},  // a group above 65535 is no version word
      {Field16("10010000001001A"), false}, {Field16("ABCDEFGHIJKLMNO"), false},
      {Field16("10010000001001"), false},  {"1001000000100100", false},  // a sixteenth character
      {Field16("10010-0000-1001"), false}, {Field16(""), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsTargetVersionText(c.field), c.valid) << c.field;
  }
}

// A loader sub-image as the transfer sends it: the image from address 0 up to `end`.
CSubImage LoaderImage(std::uint16_t id, std::uint32_t start, std::uint32_t end,
                      std::size_t payloadSize, std::uint8_t fill = 0x5A) {
  // Every payload byte equals `fill`. The default 0x5A is nonzero, so a payload longer than the
  // region carries nonzero bytes past its end.
  CSubImage image;
  image.id = id;
  image.start = start;
  image.end = end;
  image.payload = std::make_shared<const std::vector<std::uint8_t>>(payloadSize, fill);
  return image;
}

TEST(PackageRules, LoaderSubImages) {
  // 6000 bytes of 0x5A followed by 400 zeros. With the region ending at 5999, the nonzero part
  // covers addresses 0 to 5999 exactly, and only zeros lie past the end.
  std::vector<std::uint8_t> trailingZeros(6000, 0x5A);
  trailingZeros.resize(6400, 0);
  // Bytes 4096 to 4999 are zero, so nothing nonzero lies between 4 KiB and the region's start at
  // 5000. The same region with 0x5A there fails further down.
  std::vector<std::uint8_t> zeroGap(6000, 0x5A);
  std::fill(zeroGap.begin() + 4096, zeroGap.begin() + 5000, 0);
  CSubImage padded = LoaderImage(2, 0x1000, 5999, 0);
  padded.payload = std::make_shared<const std::vector<std::uint8_t>>(trailingZeros);
  CSubImage gapOfZeros = LoaderImage(2, 5000, 5999, 0);
  gapOfZeros.payload = std::make_shared<const std::vector<std::uint8_t>>(zeroGap);
  const struct {
    const char* name;
    CSubImage image;
    bool valid;
  } cases[] = {
      {"region after the fixed first 4 KiB", LoaderImage(2, 0x1000, 0x176F, 6000), true},
      {"region inside the first 4 KiB", LoaderImage(3, 0, 199, 200), true},
      {"region overlapping the first 4 KiB", LoaderImage(3, 100, 5000, 5001), true},
      {"one byte", LoaderImage(2, 0, 0, 1), true},
      {"payload padded with zeros past the region", padded, true},
      {"a gap of zeros before the region", gapOfZeros, true},
      {"last chunk ends at the top address", LoaderImage(2, 0xFFFE00, 0xFFFFFF, 0x1000000, 0),
       true},
      {"region ends below its start", LoaderImage(3, 0x1000, 0xFFF, 0x1000), false},
      {"end beyond 24 bits", LoaderImage(2, 0x1000, 0x1000000, 0x1000001, 0), false},
      {"last chunk beyond 24 bits", LoaderImage(2, 0xFFFE01, 0xFFFFFF, 0x1000000, 0), false},
      {"payload shorter than the region", LoaderImage(2, 0x1000, 0x176F, 5999), false},
      {"payload past the region's end", LoaderImage(2, 0x1000, 0x176F, 6001), false},
      {"payload bytes between 4 KiB and the start", LoaderImage(2, 5000, 5999, 6000), false},
      {"no payload", LoaderImage(2, 0, 0, 0), false},
  };
  for (const auto& c : cases) {
    std::string broken;
    // A valid image gives kResultOk; every invalid one gives kErrChecksum. The second check ties
    // the `broken` text to the verdict.
    EXPECT_EQ(CheckSubImageRules(c.image, &broken), c.valid ? kResultOk : kErrChecksum) << c.name;
    EXPECT_EQ(broken.empty(), c.valid) << c.name << ": " << broken;
  }
}

// Start 0x2000 with end 0 would fail the region rule for a loader image. Sub-image 1 passes
// anyway.
TEST(PackageRules, SubImage1GoesByBlockIndexSoItsAddressesAreNotUsed) {
  CSubImage image = testing::MakeSubImage(1, 3000);
  image.start = 0x2000;
  image.end = 0;
  EXPECT_EQ(CheckSubImageRules(image), kResultOk);
}

// `good` holds one block with sub-images 1 and 2. Each copy below changes one thing, so each case
// breaks one rule.
TEST(PackageRules, Packages) {
  CUpdatePackage good;
  good.model = Field16("KT304A");
  good.targetVersion = Field16("100100000010010");
  CFirmwareBlock block;
  block.key = Field16("100021000110003");
  block.images[1] = testing::MakeSubImage(1, 3000);
  block.images[2] = LoaderImage(2, 0x1000, 0x176F, 6000);
  good.blocks[block.key] = block;
  CUpdatePackage noBlocks = good;
  noBlocks.blocks.clear();
  CUpdatePackage emptyBlock = good;
  emptyBlock.blocks.begin()->second.images.clear();
  CUpdatePackage letters = good;
  letters.targetVersion = Field16("10010000001001X");
  // The added second block has sub-image 3 with its region reversed. The message names only that
  // block, although the good block sits beside it.
  CUpdatePackage brokenSecondBlock = good;
  CFirmwareBlock second = block;
  second.key = Field16("100010000000000");
  second.images[3] = LoaderImage(3, 0x1000, 0xFFF, 0x1000);
  brokenSecondBlock.blocks[second.key] = second;
  const struct {
    const char* name;
    CUpdatePackage package;
    std::string broken;
  } cases[] = {
      {"good", good, ""},
      {"no block", noBlocks, "the package has no firmware block"},
      {"block without sub-images", emptyBlock, "block 100021000110003 has no sub-image"},
      {"target version of letters", letters,
       "the target version is not 15 decimal digits of three version words"},
      {"one broken block of two", brokenSecondBlock,
       "block 100010000000000, sub-image 3: its region ends below its start"},
  };
  for (const auto& c : cases) {
    std::string broken;
    EXPECT_EQ(CheckPackageRules(c.package, &broken), c.broken.empty() ? kResultOk : kErrChecksum)
        << c.name;
    // The broken text is compared in full, so its wording is part of what is tested.
    EXPECT_EQ(broken, c.broken) << c.name;
  }
}

}  // namespace
}  // namespace lf
