/*
 * Calls find up to findTries times and sleeps findWaitMs before every call except the first; with
 * findTries 0, find is never called and kErrMonitorNotFound is returned.
 */
#include "session/restart_policy.h"

#include "platform/clock.h"

namespace lf {

ResultCode FindMonitorForRestart(const RestartPolicy& policy,
                                 const std::function<ResultCode()>& find) {
  ResultCode code = kErrMonitorNotFound;
  for (int attempt = 0; attempt < policy.findTries; ++attempt) {
    if (attempt > 0) {
      SleepMs(policy.findWaitMs);
    }
    code = find();
    if (code == kResultOk) {
      break;
    }
  }
  return code;
}

}  // namespace lf
