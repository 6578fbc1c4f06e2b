// check: the file check of the main window, against a monitor given by its model name and
// version text. The check's verdict is output, not failure: exit 0 whatever it is.
#include <array>
#include <iostream>

#include "text/terminal_text.h"
#include "tools/pnutool/command_line.h"
#include "tools/pnutool/commands.h"
#include "tools/pnutool/json_output.h"
#include "tools/pnutool/tool_failure.h"
#include "updatefile/file_check.h"
#include "updatefile/text_field.h"
#include "updatefile/update_file_store.h"

namespace lf::pnutool {

namespace {

using Json = nlohmann::ordered_json;

ResultCode TextItem(CUpdateFileStore& store, int item, FileHandle handle, std::string* text) {
  std::array<char, 17> buffer{};
  const ResultCode code = store.GetFileItem(item, buffer.data(), buffer.size() - 1, handle);
  *text = CutAtNul(std::string_view(buffer.data(), buffer.size()));
  return code;
}

}  // namespace

int RunCheck(std::span<const std::string> args) {
  const auto parsed = ParseArgs(args, 1, {"--json"}, {"--model", "--version"});
  if (!parsed) {
    return kExitUsage;
  }
  if (!parsed->Option("--model") || !parsed->Option("--version")) {
    std::cerr << "pnutool: check needs --model and --version\n";
    return kExitUsage;
  }
  const std::string version = *parsed->Option("--version");
  if (version.size() != 15 || version.find_first_not_of("0123456789") != std::string::npos) {
    std::cerr << "pnutool: --version must be the monitor's 15 decimal digits, not \""
              << EscapeControls(version) << "\"\n";
    return kExitUsage;
  }
  CUpdateFileStore store;
  FileHandle package{};
  std::string broken;
  const ResultCode verdict = CheckUpdateFile(store, parsed->operands[0], *parsed->Option("--model"),
                                             *parsed->Option("--version"), &package, &broken);
  // A file that cannot be read is a failure of the command, as for inspect, not a verdict.
  if (verdict == kErrCannotOpen) {
    return ReportFailure(verdict, EscapeControls(parsed->operands[0]));
  }
  char code[11];
  FormatResultCode(verdict, code);
  Json result = {{"result", code}, {"block_key", nullptr}, {"target_version", nullptr}};
  if (!broken.empty()) {
    result["broken"] = broken;
  }
  if (Succeeded(verdict)) {
    std::string key;
    std::string target;
    ResultCode read = TextItem(store, kItemBlockKey, package, &key);
    if (Succeeded(read)) {
      read = TextItem(store, kItemTargetVersion, package, &target);
    }
    if (Failed(read)) {
      return ReportFailure(read, "reading the checked package");
    }
    result["block_key"] = key;
    result["target_version"] = target;
  }
  if (parsed->Has("--json")) {
    PrintJson(std::cout, result);
  } else {
    result["reason"] = broken.empty() ? std::string(DescribeResult(verdict)) : broken;
    PrintText(std::cout, result);
  }
  return kExitOk;
}

}  // namespace lf::pnutool
