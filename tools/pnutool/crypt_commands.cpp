// decrypt and encrypt: the container alone, without looking at the plaintext's layout.
#include <unistd.h>

#include <vector>

#include "tools/pnutool/command_line.h"
#include "tools/pnutool/commands.h"
#include "tools/pnutool/tool_failure.h"
#include "updatefile/atomic_file.h"
#include "updatefile/container.h"
#include "updatefile/whole_file.h"

namespace lf::pnutool {

namespace {

// The output operand: "-" is standard output, anything else a file written atomically
// (through a link to the file it names; a pipe or device node in place).
ResultCode WriteOutput(const std::string& operand, std::span<const std::uint8_t> bytes) {
  return operand == "-" ? WriteAllBytes(STDOUT_FILENO, bytes) : WriteFileAtomically(operand, bytes);
}

}  // namespace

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
  code = WriteOutput(parsed->operands[1], plain);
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
  std::vector<std::uint8_t> file;
  code = EncodeContainer(plain, &file);
  if (Succeeded(code)) {
    code = WriteOutput(parsed->operands[1], file);
  }
  return Failed(code) ? ReportFailure(code, parsed->operands[1]) : kExitOk;
}

}  // namespace lf::pnutool
