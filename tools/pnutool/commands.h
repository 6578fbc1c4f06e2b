// The commands of pnutool. Each takes the arguments after its name and returns the exit
// status: kExitOk, kExitFailed (reported on stderr) or kExitUsage.
#pragma once

#include <span>
#include <string>

namespace lf::pnutool {

int RunDecrypt(std::span<const std::string> args);
int RunEncrypt(std::span<const std::string> args);
int RunInspect(std::span<const std::string> args);
int RunPack(std::span<const std::string> args);
int RunCheck(std::span<const std::string> args);

}  // namespace lf::pnutool
