// The operating system's own HID bus, made on first use of GetHidBus when no other bus is
// installed. Each platform folder defines it.
#pragma once

#include <memory>

#include "platform/hid/hid_bus.h"

namespace lf::hid {

std::unique_ptr<HidBus> CreatePlatformHidBus();

}  // namespace lf::hid
