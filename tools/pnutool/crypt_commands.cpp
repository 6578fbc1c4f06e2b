// decrypt and encrypt: the container alone, without looking at the plaintext's layout.
#include <vector>

#include "tools/pnutool/command_line.h"
#include "tools/pnutool/commands.h"
#include "tools/pnutool/tool_failure.h"
#include "updatefile/atomic_file.h"
#include "updatefile/container.h"
#include "updatefile/whole_file.h"

namespace lf::pnutool {

int RunDecrypt(std::span<const std::string> args) {
  const auto parsed = ParseArgs(args, 2, {});
  if (!parsed) {
    return kExitUsage;
  }
  std::vector<std::uint8_t> plain;
  ResultCode code = DecodeFile(parsed->operands[0], &plain);
  if (Failed(code)) {
    return ReportFailure(code, parsed->operands[0]);
  }
  code = WriteFileAtomically(parsed->operands[1], plain);
  return Failed(code) ? ReportFailure(code, parsed->operands[1]) : kExitOk;
}

int RunEncrypt(std::span<const std::string> args) {
  const auto parsed = ParseArgs(args, 2, {});
  if (!parsed) {
    return kExitUsage;
  }
  std::vector<std::uint8_t> plain;
  ResultCode code = ReadWholeFile(parsed->operands[0], kMaxContainerFileSize, &plain);
  if (Failed(code)) {
    return ReportFailure(code, parsed->operands[0]);
  }
  code = EncodeFile(plain, parsed->operands[1]);
  return Failed(code) ? ReportFailure(code, parsed->operands[1]) : kExitOk;
}

}  // namespace lf::pnutool
