// The one cipher context of update and backup files, keyed with the build's cipher key.
#pragma once

#include "updatefile/blowfish.h"

namespace lf {

// Runs the key schedule on first use (thread-safe) and only reads it afterwards.
const Blowfish& FileCipher();

}  // namespace lf
