/*
 * Renders an ordered JSON result either as one line of JSON or as indented text. For text,
 * PrintMembers and PrintMember recurse into each other: an object prints its name and then its
 * members two spaces deeper, an array prints its name with its element count and then each element
 * under an index name such as [0], and a scalar prints on one line.
 */
#include "tools/pnutool/json_output.h"

#include <cstdio>
#include <string>

#include "text/terminal_text.h"

namespace lf::pnutool {

namespace {

using Json = nlohmann::ordered_json;

// Strings are dumped as quoted JSON with invalid UTF-8 replaced, then passed through
// EscapeControls. A null shows as none, and any other scalar as its JSON text.
std::string Scalar(const Json& value) {
  if (value.is_string()) {
    // Quoted as JSON, which escapes C0 controls; DEL and C1 controls still reach a terminal.
    return EscapeControls(value.dump(-1, ' ', false, Json::error_handler_t::replace));
  }
  return value.is_null() ? "none" : value.dump();
}

void PrintMembers(std::ostream& out, const Json& object, int depth);

void PrintMember(std::ostream& out, const std::string& name, const Json& value, int depth) {
  const std::string indent(static_cast<std::size_t>(2 * depth), ' ');
  if (value.is_object()) {
    out << indent << name << ":\n";
    PrintMembers(out, value, depth + 1);
  } else if (value.is_array()) {
    out << indent << name << ": " << value.size() << '\n';
    std::size_t i = 0;
    for (const Json& element : value) {
      PrintMember(out, "[" + std::to_string(i++) + "]", element, depth + 1);
    }
  } else if ((name == "start" || name == "end") && value.is_number_unsigned()) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08llX", value.get<unsigned long long>());
    out << indent << name << ": " << hex << '\n';  // memory addresses read best in hex
  } else {
    out << indent << name << ": " << Scalar(value) << '\n';
  }
}

void PrintMembers(std::ostream& out, const Json& object, int depth) {
  for (const auto& [name, value] : object.items()) {
    PrintMember(out, name, value, depth);
  }
}

}  // namespace

void PrintJson(std::ostream& out, const Json& value) {
  out << value.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

void PrintText(std::ostream& out, const Json& value) {
  PrintMembers(out, value, 0);
}

}  // namespace lf::pnutool
