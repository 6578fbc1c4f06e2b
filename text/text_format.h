// Fills the placeholders of a catalogue text: "%s" takes the next text argument, "%d" with
// an optional width ("%2d") and zero flag ("%05d") the next number, "%%" is a percent
// sign. Arguments are typed, so a text can never make the formatter read memory it was not
// given: a placeholder without a matching argument gives nothing, an unknown one stays as
// it stands.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace lf {

using TextArg = std::variant<std::int64_t, std::string_view>;

std::string FormatText(std::string_view pattern, std::initializer_list<TextArg> args);

}  // namespace lf
