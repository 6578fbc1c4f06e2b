// pack: builds an update file from a JSON manifest.
#include <variant>
#include <vector>

#include "tools/pnutool/command_line.h"
#include "tools/pnutool/commands.h"
#include "tools/pnutool/manifest.h"
#include "tools/pnutool/tool_failure.h"
#include "updatefile/container.h"
#include "updatefile/package_rules.h"

namespace lf::pnutool {

int RunPack(std::span<const std::string> args) {
  const auto parsed = ParseArgs(args, 2, {});
  if (!parsed) {
    return kExitUsage;
  }
  UpdateObject object;
  std::string error;
  ResultCode code = ReadManifest(parsed->operands[0], &object, &error);
  if (Failed(code)) {
    return ReportFailure(code, parsed->operands[0] + ": " + error);
  }
  // A package the transfer could never carry out is not written at all.
  if (const auto* package = std::get_if<CUpdatePackage>(&object)) {
    code = CheckPackageRules(*package, &error);
    if (Failed(code)) {
      return ReportFailure(code, parsed->operands[0] + ": " + error);
    }
  }
  std::vector<std::uint8_t> plain;
  code = SerialiseUpdateObject(object, &plain);
  if (Succeeded(code)) {
    code = EncodeFile(plain, parsed->operands[1]);
  }
  return Failed(code) ? ReportFailure(code, parsed->operands[1]) : kExitOk;
}

}  // namespace lf::pnutool
