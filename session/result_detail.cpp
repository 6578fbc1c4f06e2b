/*
 * Builds the lines shown under a result message. The first line is the result code with its
 * description, then the file path if there is one. Then comes one line on what was wrong. That
 * line is chosen by the code from the file check's findings, the monitor's model and version, or
 * the last transport failure. Every line is a catalogue text filled in by FormatText.
 * JoinDetailLines puts the lines together for the window or the console.
 */
#include "session/result_detail.h"

#include <cstring>

#include "platform/hid/transport_failure.h"
#include "session/result_message.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "updatefile/container.h"

namespace lf {

namespace {

constexpr std::uint16_t kTextResultCode = 1250;
constexpr std::uint16_t kTextFile = 1251;
constexpr std::uint16_t kTextModels = 1252;
constexpr std::uint16_t kTextBlockKeys = 1253;
constexpr std::uint16_t kTextBrokenRule = 1254;
constexpr std::uint16_t kTextContainerSum = 1255;
constexpr std::uint16_t kTextMissing = 1256;
constexpr std::uint16_t kTextFolder = 1257;
constexpr std::uint16_t kTextNotRegular = 1258;
constexpr std::uint16_t kTextTooLarge = 1259;
constexpr std::uint16_t kTextPermission = 1260;
constexpr std::uint16_t kTextOpenError = 1261;
constexpr std::uint16_t kTextDevice = 1262;
constexpr std::uint16_t kTextTargetVersion = 1263;
constexpr std::uint16_t kTextOpensNow = 1264;
constexpr int kTextCommunication = 650;

std::string Text(std::uint16_t id, std::initializer_list<TextArg> args = {}) {
  return FormatText(LoadText(id), args);
}

std::string OpenFailureLine(const OpenFailureReason& reason) {
  switch (reason.kind) {
    case OpenFailure::kMissing:
      return Text(kTextMissing);
    case OpenFailure::kFolder:
      return Text(kTextFolder);
    case OpenFailure::kNotRegular:
      return Text(kTextNotRegular);
    case OpenFailure::kTooLarge:
      // The size limit is shown in whole MiB, kMaxContainerFileSize divided by 1048576 and rounded
      // down.
      return Text(kTextTooLarge,
                  {static_cast<std::int64_t>(kMaxContainerFileSize / (1024 * 1024))});
    case OpenFailure::kPermissionDenied:
      return Text(kTextPermission);
    case OpenFailure::kOther:
      return Text(kTextOpenError, {std::string_view(std::strerror(reason.error))});
    case OpenFailure::kNone:
      break;
  }
  // kNone, and any kind outside the enum, falls through to the kTextOpensNow line.
  return Text(kTextOpensNow);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    // Parts are joined with ", ", so {"A", "B"} gives "A, B" and an empty list gives "".
    joined += (joined.empty() ? "" : ", ") + part;
  }
  return joined;
}

// What exactly was wrong, where the code says something about the file or the device.
std::string WhatWasWrong(ResultCode code, const ResultDetailContext& context) {
  const FileFindings& file = context.file;
  switch (code) {
    case kErrCannotOpen:
      return OpenFailureLine(file.open);
    case kErrChecksum:
      // The broken rule is named when the check found one; otherwise the general
      // container-checksum text is used.
      return file.brokenRule.empty() ? Text(kTextContainerSum)
                                     : Text(kTextBrokenRule, {std::string_view(file.brokenRule)});
    case kErrModelMismatch:
      return Text(kTextModels,
                  {std::string_view(file.fileModel), std::string_view(context.monitorModel)});
    case kErrNoFittingBlock:
      return Text(kTextBlockKeys, {std::string_view(Joined(file.blockKeys)),
                                   std::string_view(context.monitorVersion)});
    case kErrAlreadyApplied:
      return Text(kTextTargetVersion,
                  {std::string_view(file.targetVersion), std::string_view(context.monitorVersion)});
    default:
      break;
  }
  // Only codes that take the catalogue's general text 650 get a device line, and only when a
  // transport failure was noted.
  if (MessageForResult(code).textId == kTextCommunication) {
    if (const auto failure = hid::LastTransportFailure()) {
      return Text(kTextDevice, {std::string_view(failure->node), std::int64_t{failure->error},
                                std::string_view(std::strerror(failure->error))});
    }
  }
  // An empty string adds no line.
  return {};
}

}  // namespace

std::vector<std::string> ResultDetailLines(ResultCode code, const ResultDetailContext& context) {
  // Room for ten characters and the terminating null.
  char number[11];
  FormatResultCode(code, number);
  std::vector<std::string> lines{
      Text(kTextResultCode, {std::string_view(number), DescribeResult(code)})};
  if (!context.filePath.empty()) {
    lines.push_back(Text(kTextFile, {std::string_view(context.filePath)}));
  }
  // There are one to three lines: the code always, then the path and the fault only when present.
  if (std::string wrong = WhatWasWrong(code, context); !wrong.empty()) {
    lines.push_back(std::move(wrong));
  }
  return lines;
}

std::string JoinDetailLines(const std::vector<std::string>& lines, std::string_view separator) {
  std::string joined;
  for (const std::string& line : lines) {
    // The separator goes only between lines; while nothing has been added yet, as after an empty
    // first line, none is put in.
    if (!joined.empty()) {
      joined += separator;
    }
    joined += line;
  }
  return joined;
}

}  // namespace lf
