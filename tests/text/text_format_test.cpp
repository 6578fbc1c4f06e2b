/*
 * Checks FormatText, which fills printf-style %d and %s placeholders from a list that mixes
 * integers and strings.
 */
#include "text/text_format.h"

#include <gtest/gtest.h>

#include "text/text_catalogue.h"

namespace lf {
namespace {

TEST(FormatText, FillsPlaceholdersInOrder) {
  // The width is a minimum, padded with spaces. The 0 flag pads with zeros, 123 is not cut to 2,
  // and %% gives one percent sign.
  EXPECT_EQ(FormatText("about %2d minute(s)", {6}), "about  6 minute(s)");
  EXPECT_EQ(FormatText("about %2d minute(s)", {11}), "about 11 minute(s)");
  EXPECT_EQ(FormatText("%2d", {123}), "123");
  EXPECT_EQ(FormatText("%2d", {-3}), "-3");
  EXPECT_EQ(FormatText("%05d", {42}), "00042");
  EXPECT_EQ(FormatText("%d", {-9223372036854775807LL - 1}), "-9223372036854775808");
  EXPECT_EQ(FormatText("%s(%s) was", {"EV2456", "12345678"}), "EV2456(12345678) was");
  EXPECT_EQ(FormatText("100%% %s", {"done"}), "100% done");
}

TEST(FormatText, NeverReadsBeyondItsArguments) {
  // A missing argument yields nothing. An argument of the wrong type yields the empty result in
  // these one-placeholder cases. Unknown conversions and a trailing % are copied as they stand.
  EXPECT_EQ(FormatText("%s and %s", {"one"}), "one and ");
  EXPECT_EQ(FormatText("%d", {"text"}), "");
  EXPECT_EQ(FormatText("%s", {7}), "");
  EXPECT_EQ(FormatText("%n %x %", {1}), "%n %x %");
  EXPECT_EQ(FormatText("trailing %2", {}), "trailing %2");
}

TEST(FormatText, CatalogueTextsTakeTheirArguments) {
  // Catalogue text 350 takes one integer and 555 takes one string.
  EXPECT_EQ(FormatText(LoadText(350, TextLanguage::kJapanese), {6}),
            "アップデートに必要な時間：約 6分");
  EXPECT_EQ(FormatText(LoadText(555, TextLanguage::kEnglish), {"0x80000021"}),
            "Failed to update the monitor.\nError code: 0x80000021");
}

}  // namespace
}  // namespace lf
