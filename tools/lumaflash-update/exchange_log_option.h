// --log FILE: the exchange log of this run, started before the first exchange and closed
// after the last, with a note on standard error when it reached its cap or could not be
// written.
#pragma once

#include <memory>
#include <optional>

#include "session/exchange_logging.h"
#include "tools/lumaflash-update/json_summary.h"
#include "tools/lumaflash-update/update_options.h"

namespace lf::update_tool {

// Starts the log when options ask for one; the exit status when it cannot be written.
std::optional<int> StartExchangeLog(const UpdateOptions& options, JsonOutput& json,
                                    std::unique_ptr<ExchangeLogging>* logging);

// Says whether the log was cut at its cap or failed, and closes it.
void EndExchangeLog(std::unique_ptr<ExchangeLogging>* logging);

}  // namespace lf::update_tool
