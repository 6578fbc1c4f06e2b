/*
 * Checks the block string table and the UTF-8/UTF-16 conversion it relies on. A block covers 16
 * consecutive IDs, numbered ID/16 + 1. Each ID in turn holds a length word followed by that many
 * code units. FindTableString walks a block entry by entry, and EncodeStringTable builds exactly
 * the blocks that contain a text.
 */
#include "text/string_table.h"

#include <gtest/gtest.h>

#include "text/utf_convert.h"

namespace lf {
namespace {

// Block 3 holds IDs 32..47: 33 is "abc", 34 is empty, 47 is "z".
const std::uint16_t kBlock3[] = {0, 3, 'a', 'b', 'c', 0, 0, 0, 0, 0,
                                 0, 0, 0,   0,   0,   0, 0, 0, 1, 'z'};

// In kBlock3: 32 has length 0, 33 has 3 units, 34..46 are the 13 zero lengths, and 47 is 1, 'z'.
TEST(StringTable, FindsTextsByBlockAndPosition) {
  const StringTableBlock blocks[] = {{3, kBlock3, std::size(kBlock3)}};
  EXPECT_EQ(FindTableString(blocks, 33), u"abc");
  EXPECT_EQ(FindTableString(blocks, 47), u"z");
  EXPECT_EQ(FindTableString(blocks, 32), u"");
  EXPECT_EQ(FindTableString(blocks, 34), u"");
  // 17 sits at position 1 of block 2, which is absent.
  EXPECT_EQ(FindTableString(blocks, 17), u"");
}

TEST(StringTable, ShortBlockNeverReadsPastItsEnd) {
  // The length of 33 claims 9 code units but only 2 follow.
  const std::uint16_t truncated[] = {0, 9, 'a', 'b'};
  const StringTableBlock blocks[] = {{3, truncated, std::size(truncated)}};
  // The length overruns the block, so the lookup gives the empty text. So does 40, which lies
  // wholly past the end.
  EXPECT_EQ(FindTableString(blocks, 33), u"");
  EXPECT_EQ(FindTableString(blocks, 40), u"");
}

TEST(StringTable, EncodesWholeBlocksThatTheLookupReads) {
  const std::map<std::uint16_t, std::u16string> texts = {
      {0, u"first"}, {15, u"last"}, {33, u"abc"}, {47, u"z"}, {65535, u"top"}};
  std::map<std::uint32_t, std::vector<std::uint16_t>> encoded;
  ASSERT_TRUE(EncodeStringTable(texts, &encoded));
  // IDs 0 and 15 fall in block 1, 33 and 47 in block 3, and 65535 in block 4096 (65535/16 + 1).
  ASSERT_EQ(encoded.size(), 3u);
  // Gaps inside a block are written as zero lengths, so the encoder reproduces kBlock3 word for
  // word.
  EXPECT_EQ(encoded.at(3), std::vector<std::uint16_t>(std::begin(kBlock3), std::end(kBlock3)));
  ASSERT_TRUE(encoded.count(4096));

  std::vector<StringTableBlock> blocks;
  for (const auto& [number, words] : encoded) {
    blocks.push_back({static_cast<std::uint16_t>(number), words.data(), words.size()});
  }
  for (const auto& [id, text] : texts)
    EXPECT_EQ(FindTableString(blocks, id), text) << id;
}

TEST(StringTable, RefusesTextsLongerThanALength) {
  std::map<std::uint32_t, std::vector<std::uint16_t>> encoded;
  // 65536 units do not fit in a 16-bit length word. Encoding fails and leaves the map empty.
  EXPECT_FALSE(EncodeStringTable({{1, std::u16string(65536, u'x')}}, &encoded));
  EXPECT_TRUE(encoded.empty());
}

TEST(UtfConvert, RoundTripsEveryPlane) {
  const std::string text = "A\xC2\xB7\xE3\x83\xBB\xF0\x9F\x98\x80";  // A, ·, ・, U+1F600
  std::u16string wide;
  ASSERT_TRUE(Utf8ToUtf16(text, &wide));
  // U+1F600 lies above the 16-bit plane, so it becomes the surrogate pair D83D DE00.
  EXPECT_EQ(wide, (std::u16string{u'A', 0x00B7, 0x30FB, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(UtfConvert, RejectsMalformedUtf8) {
  const char* const cases[] = {
      "\x80",              // continuation byte without a lead
      "\xC0\xAF",          // overlong '/'
      "\xE3\x83",          // cut short
      "\xED\xA0\x80",      // an encoded surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
  };
  for (const char* bad : cases) {
    // Starts non-empty to show that a rejected input also clears the output.
    std::u16string out = u"old";
    EXPECT_FALSE(Utf8ToUtf16(bad, &out)) << bad;
    EXPECT_TRUE(out.empty());
  }
}

TEST(UtfConvert, UnpairedSurrogateBecomesReplacementCharacter) {
  // A lone surrogate of either kind becomes the three UTF-8 bytes of the replacement character,
  // and the text around it is kept.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lf
