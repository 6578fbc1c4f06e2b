// The command line of lumaflash-update: one update file, and whether to use the emulated
// monitor even when a real one is connected.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace lf::update_tool {

struct UpdateOptions {
  bool emulated = false;
  std::filesystem::path file;
};

// False with a reason in `error` when the arguments are not [--emulated] FILE.
bool ParseUpdateOptions(int argc, const char* const* argv, UpdateOptions* options,
                        std::string* error);

void PrintUsage(std::FILE* out);

}  // namespace lf::update_tool
