// Printing a result object either as JSON or as indented "name: value" lines.
#pragma once

#include <nlohmann/json.hpp>
#include <ostream>

namespace lf::pnutool {

// One JSON object on one line; bytes that are not UTF-8 are replaced, never thrown on.
void PrintJson(std::ostream& out, const nlohmann::ordered_json& value);
// The same fields for a reader: nested objects and arrays indented under their name.
void PrintText(std::ostream& out, const nlohmann::ordered_json& value);

}  // namespace lf::pnutool
