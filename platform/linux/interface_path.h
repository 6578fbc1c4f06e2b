// Interface paths of the Linux bus. A hidraw node carries the device's whole descriptor; each
// top-level collection is one interface: the node itself ("/dev/hidraw3") for the first
// collection and the node with "#N" appended ("/dev/hidraw3#1") for collection N >= 1.
#pragma once

#include <string>

namespace lf::hid {

std::string MakeInterfacePath(const std::string& node, int collection);

// Splits a path into node and collection; false when the suffix is not a collection number.
bool SplitInterfacePath(const std::string& path, std::string* node, int* collection);

}  // namespace lf::hid
