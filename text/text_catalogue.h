// The text catalogue: every user text by number, in English or Japanese, as UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace lf {

enum class TextLanguage : std::uint16_t {
  kEnglish = 1033,
  kJapanese = 1041,
};

// The language a locale asks for: the first of LANGUAGE, LC_ALL, LC_MESSAGES and LANG that
// is set and not empty decides; Japanese when its language part is "ja", else English.
// LANGUAGE may be a colon-separated list; its first entry counts. Null means unset.
TextLanguage ChooseTextLanguage(const char* language, const char* lcAll, const char* lcMessages,
                                const char* lang);

// ChooseTextLanguage on the process environment.
TextLanguage TextLanguageFromEnvironment();

// Fixes the language of every later load (tests, or a caller that knows better);
// ClearTextLanguage returns to the environment's choice, made afresh on each load.
void SetTextLanguage(TextLanguage language);
void ClearTextLanguage();
TextLanguage CurrentTextLanguage();

// The text of id in the current language; empty when the catalogue has none.
std::string LoadText(std::uint16_t id);
std::string LoadText(std::uint16_t id, TextLanguage language);

}  // namespace lf
