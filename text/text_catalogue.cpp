/*
 * Picks the language of catalogue texts and looks them up. A language stored by SetTextLanguage
 * wins; otherwise the locale variables are read again on every load. The chosen language's
 * compiled table is searched by ID, and its UTF-16 text is returned as UTF-8.
 */
#include "text/text_catalogue.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "text/text_tables.h"
#include "text/utf_convert.h"

namespace lf {

namespace {

// 0 while the environment decides, else the TextLanguage value in force.
std::atomic<std::uint16_t> g_fixedLanguage{0};

bool IsSet(const char* value) {
  return value != nullptr && value[0] != '\0';
}

// "ja", "ja_JP.UTF-8", "ja_JP@x" and "ja:en" all name Japanese first.
bool NamesJapanese(std::string_view locale) {
  // With no separator, find_first_of gives npos and substr keeps the whole text; "jav" has a
  // three-letter code and so means English.
  const std::size_t end = locale.find_first_of("_.@:");
  const std::string_view code = locale.substr(0, end);
  return code.size() == 2 && (code[0] == 'j' || code[0] == 'J') &&
         (code[1] == 'a' || code[1] == 'A');
}

}  // namespace

TextLanguage ChooseTextLanguage(const char* language, const char* lcAll, const char* lcMessages,
                                const char* lang) {
  // The first set variable decides even when it names English: LANGUAGE=en together with
  // LANG=ja_JP gives English.
  for (const char* value : {language, lcAll, lcMessages, lang}) {
    if (IsSet(value)) {
      return NamesJapanese(value) ? TextLanguage::kJapanese : TextLanguage::kEnglish;
    }
  }
  return TextLanguage::kEnglish;
}

TextLanguage TextLanguageFromEnvironment() {
  return ChooseTextLanguage(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                            std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

void SetTextLanguage(TextLanguage language) {
  g_fixedLanguage.store(static_cast<std::uint16_t>(language));
}

void ClearTextLanguage() {
  g_fixedLanguage.store(0);
}

TextLanguage CurrentTextLanguage() {
  const std::uint16_t fixed = g_fixedLanguage.load();
  return fixed != 0 ? static_cast<TextLanguage>(fixed) : TextLanguageFromEnvironment();
}

std::string LoadText(std::uint16_t id) {
  return LoadText(id, CurrentTextLanguage());
}

std::string LoadText(std::uint16_t id, TextLanguage language) {
  // Any value other than kJapanese reads the English table.
  const auto table =
      language == TextLanguage::kJapanese ? JapaneseStringTable() : EnglishStringTable();
  return Utf16ToUtf8(FindTableString(table, id));
}

}  // namespace lf
