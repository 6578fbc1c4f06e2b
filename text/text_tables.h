// The compiled string tables of the two languages, generated at build time from
// res/text/<language>.json.
#pragma once

#include <span>

#include "text/string_table.h"

namespace lf {

std::span<const StringTableBlock> EnglishStringTable();
std::span<const StringTableBlock> JapaneseStringTable();

}  // namespace lf
