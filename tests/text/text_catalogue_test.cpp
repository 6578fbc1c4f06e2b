/*
 * Checks how the text language is chosen from the locale variables, and that catalogue texts load
 * by numeric ID in English and Japanese. The language follows the environment until
 * SetTextLanguage fixes it, and ClearTextLanguage makes it follow the environment again. Texts are
 * compared byte for byte, including line ends and format placeholders.
 */
#include "text/text_catalogue.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lf {
namespace {

struct LocaleCase {
  const char* language;
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  TextLanguage expected;
};

// The variables are tried in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG, and an empty string
// counts as unset. Only the first entry of LANGUAGE counts, so "fr:ja" gives English. The code
// must be exactly "ja" in any case: "jav_ID" is English, while "JA_JP" and a suffix such as
// ".eucJP" or "@cjknarrow" still give Japanese.
TEST(TextLanguageChoice, FirstSetVariableDecides) {
  using enum TextLanguage;
  const LocaleCase cases[] = {
      {nullptr, nullptr, nullptr, nullptr, kEnglish},
      {nullptr, nullptr, nullptr, "ja_JP.UTF-8", kJapanese},
      {nullptr, nullptr, nullptr, "de_DE.UTF-8", kEnglish},
      {nullptr, nullptr, nullptr, "C", kEnglish},
      {nullptr, nullptr, "ja_JP.eucJP", "en_US.UTF-8", kJapanese},
      {nullptr, "en_GB.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", kEnglish},
      {nullptr, "ja", "en_US", nullptr, kJapanese},
      {"ja:en", "en_US.UTF-8", nullptr, nullptr, kJapanese},
      {"fr:ja", nullptr, nullptr, "ja_JP.UTF-8", kEnglish},
      {"", "", "", "ja_JP@cjknarrow", kJapanese},
      {nullptr, nullptr, nullptr, "jav_ID", kEnglish},
      {nullptr, nullptr, nullptr, "JA_JP", kJapanese},
  };
  for (const LocaleCase& c : cases) {
    // Prints unset variables distinctly from empty ones in the failure message.
    auto show = [](const char* v) { return v == nullptr ? std::string("(unset)") : v; };
    EXPECT_EQ(ChooseTextLanguage(c.language, c.lcAll, c.lcMessages, c.lang), c.expected)
        << show(c.language) << " " << show(c.lcAll) << " " << show(c.lcMessages) << " "
        << show(c.lang);
  }
}

TEST(TextLanguageChoice, FollowsTheEnvironmentUntilFixed) {
  // Changes the process environment, which the tests after this one also see.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
    unsetenv(name);
  setenv("LANG", "ja_JP.UTF-8", 1);
  ClearTextLanguage();
  EXPECT_EQ(CurrentTextLanguage(), TextLanguage::kJapanese);
  // The one-argument LoadText uses the current language.
  EXPECT_EQ(LoadText(361), "ビープ音");
  SetTextLanguage(TextLanguage::kEnglish);
  EXPECT_EQ(LoadText(361), "Beep");
  ClearTextLanguage();
  // Once cleared, the environment is read again, so the new LANG takes effect.
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(LoadText(361), "Beep");
}

TEST(TextCatalogue, EveryTextExistsInBothLanguages) {
  // Each of these IDs must have a non-empty text in both languages.
  const std::uint16_t ids[] = {101, 150, 151, 250, 251, 252, 253, 350, 351, 352, 353,
                               354, 355, 356, 357, 358, 359, 360, 361, 400, 401, 451,
                               501, 550, 551, 552, 553, 554, 555, 600, 601, 602, 650};
  for (std::uint16_t id : ids) {
    EXPECT_FALSE(LoadText(id, TextLanguage::kEnglish).empty()) << id;
    EXPECT_FALSE(LoadText(id, TextLanguage::kJapanese).empty()) << id;
  }
}

TEST(TextCatalogue, KeepsEveryCharacterOfTheTable) {
  using enum TextLanguage;
  const std::string en401 = LoadText(401, kEnglish);
  // The 19 bytes are "<Preparation>" (13), two CR LF pairs (4) and the two UTF-8 bytes of the
  // middle dot.
  EXPECT_EQ(en401.substr(0, 19), "<Preparation>\r\n\r\n\xC2\xB7");
  EXPECT_NE(en401.find("damage of the monitor. \r\n\r\n\xC2\xB7"
                       "Do NOT operate"),
            std::string::npos);
  EXPECT_EQ(en401.substr(en401.size() - 3), ".\r\n");

  const std::string ja401 = LoadText(401, kJapanese);
  EXPECT_TRUE(ja401.starts_with("< 事前準備 >\r\n\r\n・モニターのUSB ダウンストリーム")) << ja401;
  EXPECT_EQ(LoadText(501, kJapanese),
            "ファームウェアのアップデートが完了しました。\nバージョン： %s");
  EXPECT_EQ(LoadText(501, kEnglish), "Complete. Version : %s");
  EXPECT_EQ(LoadText(350, kJapanese), "アップデートに必要な時間：約%2d分");
  EXPECT_EQ(LoadText(602, kJapanese), "%s（%s） だけをUSB接続してください。");
  // Two IDs may share the same English text.
  EXPECT_EQ(LoadText(356, kEnglish), LoadText(253, kEnglish));
}

TEST(TextCatalogue, UnknownIdsGiveTheEmptyText) {
  // Any ID without a text, including 0 and 65535, gives "" in both languages.
  const std::uint16_t ids[] = {0, 1, 102, 362, 999, 65535};
  for (std::uint16_t id : ids) {
    EXPECT_EQ(LoadText(id, TextLanguage::kEnglish), "") << id;
    EXPECT_EQ(LoadText(id, TextLanguage::kJapanese), "") << id;
  }
}

}  // namespace
}  // namespace lf
