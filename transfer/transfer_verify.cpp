/*
 * Confirms after the transfer that the monitor reports the target version. VerifyVersion retries
 * the digit read, then VersionMatchesTarget compares three five-character groups and skips any
 * group the target leaves all zeros.
 */
#include "transfer/transfer_verify.h"

#include "discovery/monitor_identity.h"
#include "platform/clock.h"

namespace lf {

namespace {

constexpr int kVersionAttempts = 15;
constexpr std::int64_t kRetryMs = 1000;
constexpr std::size_t kGroupLength = 5;
constexpr std::size_t kGroupPositions[] = {0, 5, 10};
constexpr std::string_view kOpenGroup = "00000";

std::string_view Group(std::string_view text, std::size_t position) {
  // A group starting past the text's end is empty, so it matches only an equally short target.
  return position < text.size() ? text.substr(position, kGroupLength) : std::string_view{};
}

}  // namespace

bool VersionMatchesTarget(std::string_view target, std::string_view actual) {
  for (std::size_t position : kGroupPositions) {
    const std::string_view wanted = Group(target, position);
    if (wanted != kOpenGroup && wanted != Group(actual, position)) {
      return false;
    }
  }
  return true;
}

ResultCode VerifyVersion(CHidDevice* device, std::string_view target) {
  VersionText digits{};
  ResultCode code = kErrNoResponse;
  for (int attempt = 0; attempt < kVersionAttempts; ++attempt) {
    // Cleared before each read so that a failed attempt leaves no digits behind.
    digits = VersionText{};
    code = ReadVersionDigits(device, &digits);
    if (code == kResultOk) {
      break;
    }
    SleepMs(kRetryMs);
  }
  if (code != kResultOk) {
    return code;
  }
  return VersionMatchesTarget(target, digits.data()) ? kResultOk : kErrVersionMismatch;
}

}  // namespace lf
