#include "tools/lumaflash-update/update_options.h"

#include <string_view>

namespace lf::update_tool {

bool ParseUpdateOptions(int argc, const char* const* argv, UpdateOptions* options,
                        std::string* error) {
  *options = UpdateOptions{};
  bool haveFile = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--emulated") {
      options->emulated = true;
    } else if (argument.starts_with("-") && argument != "-") {
      *error = "unknown option " + std::string(argument);
      return false;
    } else if (haveFile) {
      *error = "only one update file can be applied at a time";
      return false;
    } else {
      options->file = std::filesystem::path(argument);
      haveFile = true;
    }
  }
  if (!haveFile) {
    *error = "no update file given";
    return false;
  }
  return true;
}

void PrintUsage(std::FILE* out) {
  std::fputs(
      "usage: lumaflash-update [--emulated] FILE.pnu\n"
      "  Updates the firmware of the one connected monitor with FILE.pnu. When no monitor\n"
      "  is connected, or with --emulated, the built-in emulated monitor is updated.\n",
      out);
}

}  // namespace lf::update_tool
