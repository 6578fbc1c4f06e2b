/*
 * Checks the real HID bus for a monitor and explains why none was found. BusHasMonitor fills the
 * discovery list, counts, and empties it again. UnopenableMakerNodes walks sysfs hidraw entries
 * and keeps those with a maker vendor ID that fail to open. ReportNoMonitor prints those nodes
 * before the not-found note.
 */
#include "tools/lumaflash-update/monitor_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "build_settings.h"
#include "discovery/device_class.h"
#include "discovery/device_list.h"
#include "text/terminal_text.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"
#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

constexpr std::uint16_t kTextNoMonitor = 1102;
constexpr std::uint16_t kTextUnopenable = 1103;

// The vendor ID of a hidraw node from its device's uevent ("HID_ID=0003:0000VVVV:0000PPPP");
// -1 when it cannot be read.
long VendorOf(const std::filesystem::path& sysfsNode) {
  std::ifstream uevent(sysfsNode / "device" / "uevent");
  std::string line;
  while (std::getline(uevent, line)) {
    constexpr std::string_view kKey = "HID_ID=";
    if (line.rfind(kKey, 0) == 0) {
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) {
        return -1;
      }
      char* end = nullptr;
      // Takes the eight hex digits after the first colon: "HID_ID=0003:0000ABCD:…" gives
      // "0000ABCD", which is 0xABCD. Fewer than eight characters or a non-hex digit gives -1.
      const std::string vendor = line.substr(colon + 1, 8);
      const long value = std::strtol(vendor.c_str(), &end, 16);
      return end != nullptr && *end == '\0' && vendor.size() == 8 ? value : -1;
    }
  }
  return -1;
}

}  // namespace

bool BusHasMonitor() {
  AddDevices(kClassAll);
  const bool found = CountDevices(kClassAll) > 0 || CountUpdateModeDevices() > 0;
  RemoveDevices(kClassAll);
  return found;
}

std::vector<UnopenableNode> UnopenableMakerNodes() {
  std::vector<UnopenableNode> nodes;
  std::error_code error;
  // An unreadable /sys/class/hidraw sets error and yields no entries instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/hidraw", error)) {
    const long vendor = VendorOf(entry.path());
    if (std::find(std::begin(kMakerVendorIds), std::end(kMakerVendorIds), vendor) ==
        std::end(kMakerVendorIds)) {
      continue;
    }
    const std::string node = "/dev/" + entry.path().filename().string();
    // Opening read-only and non-blocking tests access without waiting on the device. A node that
    // opens is closed and skipped; for one that fails, errno becomes the reason.
    const int fd = open(node.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      close(fd);
      continue;
    }
    nodes.push_back({node, std::strerror(errno)});
  }
  // Sorted by node path, so the report does not follow the directory's order.
  std::sort(nodes.begin(), nodes.end(),
            [](const UnopenableNode& a, const UnopenableNode& b) { return a.node < b.node; });
  return nodes;
}

void ReportNoMonitor() {
  for (const UnopenableNode& node : UnopenableMakerNodes()) {
    std::fprintf(stderr, "%s\n",
                 FormatText(LoadText(kTextUnopenable),
                            {std::string_view(node.node), std::string_view(node.reason)})
                     .c_str());
  }
  PrintNote(kTextNoMonitor);
}

}  // namespace lf::update_tool
