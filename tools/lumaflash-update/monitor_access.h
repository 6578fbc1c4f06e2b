// Whether the real HID bus shows a monitor, and the maker's hidraw nodes that cannot be
// opened (usually for want of the udev rule), so that a run without a monitor says what
// to check instead of updating nothing.
#pragma once

#include <string>
#include <vector>

namespace lf::update_tool {

// True when the bus has a maker monitor (in normal operation or update mode).
bool BusHasMonitor();

struct UnopenableNode {
  std::string node;    // /dev/hidrawN
  std::string reason;  // the system's reason
};

// The hidraw nodes of the maker's vendor IDs (from sysfs) that cannot be opened for
// reading.
std::vector<UnopenableNode> UnopenableMakerNodes();

// Says that no monitor was found, names each unopenable maker node with its reason, and
// what to check.
void ReportNoMonitor();

}  // namespace lf::update_tool
