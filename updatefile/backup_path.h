// Where the backup file lives: beside the program's own file.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lf {

// Gives the program's full path, or nullopt when it cannot be obtained.
using ExecutablePathSource = std::function<std::optional<std::string>()>;

// The executable's path cut after its last '/' or '\', followed by ".backup":
// "C:\Tools\x\app.exe" gives "C:\Tools\x\.backup", "/opt/lf/lumaflash" "/opt/lf/.backup".
std::string BackupPathFor(std::string_view executablePath);

// The backup path of the running program (formed anew on every call); empty when its
// path cannot be obtained.
std::string BackupPath(const ExecutablePathSource& executablePath);

}  // namespace lf
