// --history [--json]: the updates recorded in the user's update history, oldest first; a
// line of the history that cannot be read is named on standard error and passed over.
#pragma once

namespace lf::update_tool {

// The exit status: 0, also for an empty history.
int PrintHistory(bool json);

}  // namespace lf::update_tool
