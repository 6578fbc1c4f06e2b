// The user's runtime folder ($XDG_RUNTIME_DIR), where the per-session update lock and the
// single-instance socket belong, accepted only when it is safe to put them there.
#pragma once

#include <string>

namespace lf {

// $XDG_RUNTIME_DIR when it is an absolute path naming a folder (not a link to one) that
// belongs to this user and that nobody else may read, write or enter (mode 0700); else
// empty, as if it were not set: a relative path, a folder another user owns or may write
// is never used.
std::string PrivateRuntimeFolder();

}  // namespace lf
