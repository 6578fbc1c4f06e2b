// The full path of the running program's file.
#pragma once

#include <optional>
#include <string>

namespace lf {

// Read from /proc/self/exe; nullopt when the system does not tell.
std::optional<std::string> ExecutablePath();

}  // namespace lf
