// inspect: decode and parse any kind of update file and print its fields.
#include <iostream>
#include <vector>

#include "tools/pnutool/command_line.h"
#include "tools/pnutool/commands.h"
#include "tools/pnutool/json_output.h"
#include "tools/pnutool/object_json.h"
#include "tools/pnutool/tool_failure.h"
#include "updatefile/backup_record.h"
#include "updatefile/container.h"
#include "updatefile/update_object.h"

namespace lf::pnutool {

int RunInspect(std::span<const std::string> args) {
  const auto parsed = ParseArgs(args, 1, {"--json"});
  if (!parsed) {
    return kExitUsage;
  }
  const std::string& path = parsed->operands[0];
  std::vector<std::uint8_t> plain;
  ResultCode code = DecodeFile(path, &plain);
  UpdateObject object;
  // Parsing runs only on bytes that decoded, so `code` ends up holding the first failure of the
  // two steps.
  if (Succeeded(code)) {
    code = ParseUpdateObject(plain, &object);
  }
  // A backup file gets the checks its loading applies.
  const auto* record = std::get_if<CMonitorStateRecord>(&object);
  // The consistency check runs only after both steps succeeded, and only when the parsed object is
  // a monitor state record. A record that fails it is reported as kErrChecksum, and no fields are
  // printed.
  if (Succeeded(code) && record != nullptr &&
      !BackupRecordIsConsistent(record->monitorKind, record->stage)) {
    return ReportFailure(kErrChecksum, path + ": monitor kind 1 outside stages 400 and 500");
  }
  if (Failed(code)) {
    return ReportFailure(code, path);
  }
  const nlohmann::ordered_json fields = ObjectToJson(object);
  // Either way the same ordered fields go to standard output, and the status is kExitOk.
  if (parsed->Has("--json")) {
    PrintJson(std::cout, fields);
  } else {
    PrintText(std::cout, fields);
  }
  return kExitOk;
}

}  // namespace lf::pnutool
