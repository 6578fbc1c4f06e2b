// Build step: compiles the catalogue's language files (UTF-8 JSON mapping decimal IDs to
// texts) into a C++ source holding each language's string-table blocks.
//   lf_string_table_gen <out.cpp> <english.json> <japanese.json>
// Fails, naming the cause, when a file is unreadable or malformed, an ID is not a decimal
// number of 0..65535, a text is not valid UTF-8 or too long, or the languages differ in
// their IDs.
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "text/string_table.h"
#include "text/utf_convert.h"

namespace {

using Texts = std::map<std::uint16_t, std::u16string>;

bool ParseId(const std::string& key, std::uint16_t* id) {
  if (key.empty() || key.size() > 5)
    return false;
  unsigned long value = 0;
  for (char c : key) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value > 0xFFFF)
    return false;
  *id = static_cast<std::uint16_t>(value);
  return true;
}

bool ReadTexts(const char* path, Texts* texts) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", path);
    return false;
  }
  const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    std::fprintf(stderr, "%s: not a JSON object\n", path);
    return false;
  }
  for (const auto& [key, value] : doc.items()) {
    std::uint16_t id = 0;
    std::u16string text;
    if (!ParseId(key, &id)) {
      std::fprintf(stderr, "%s: \"%s\" is not an ID of 0..65535\n", path, key.c_str());
      return false;
    }
    if (!value.is_string() || !lf::Utf8ToUtf16(value.get<std::string>(), &text)) {
      std::fprintf(stderr, "%s: text %s is not a UTF-8 string\n", path, key.c_str());
      return false;
    }
    (*texts)[id] = text;
  }
  return true;
}

bool SameIds(const Texts& a, const Texts& b) {
  if (a.size() != b.size())
    return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
    if (i->first != j->first)
      return false;
  }
  return true;
}

bool WriteTable(std::ostream& out, const char* name, const Texts& texts) {
  std::map<std::uint32_t, std::vector<std::uint16_t>> blocks;
  if (!lf::EncodeStringTable(texts, &blocks)) {
    std::fprintf(stderr, "a %s text is longer than 65535 code units\n", name);
    return false;
  }
  for (const auto& [number, words] : blocks) {
    out << "const std::uint16_t k" << name << "Block" << number << "[] = {";
    for (std::size_t i = 0; i < words.size(); ++i) {
      out << (i % 12 == 0 ? "\n    " : " ") << "0x" << std::hex << words[i] << std::dec << ",";
    }
    out << "\n};\n";
  }
  out << "const StringTableBlock k" << name << "Blocks[] = {\n";
  for (const auto& [number, words] : blocks) {
    out << "    {" << number << ", k" << name << "Block" << number << ", " << words.size()
        << "},\n";
  }
  out << "};\n\n";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <out.cpp> <english.json> <japanese.json>\n", argv[0]);
    return 2;
  }
  Texts english;
  Texts japanese;
  if (!ReadTexts(argv[2], &english) || !ReadTexts(argv[3], &japanese))
    return 1;
  if (!SameIds(english, japanese)) {
    std::fprintf(stderr, "the two languages do not have the same IDs\n");
    return 1;
  }
  std::ostringstream out;
  out << "// Generated from the catalogue's language files; do not edit.\n"
      << "#include \"text/text_tables.h\"\n\nnamespace lf {\nnamespace {\n\n";
  if (!WriteTable(out, "English", english) || !WriteTable(out, "Japanese", japanese))
    return 1;
  out << "}  // namespace\n\n"
      << "std::span<const StringTableBlock> EnglishStringTable() { return kEnglishBlocks; }\n"
      << "std::span<const StringTableBlock> JapaneseStringTable() { return kJapaneseBlocks; }\n"
      << "\n}  // namespace lf\n";
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
