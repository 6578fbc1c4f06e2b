// Plain hidraw access for the VM test: find the node of a device by its IDs, and move
// feature reports with HIDIOCGFEATURE / HIDIOCSFEATURE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lf::vmtest {

class Hidraw {
 public:
  Hidraw() = default;
  ~Hidraw();
  Hidraw(const Hidraw&) = delete;
  Hidraw& operator=(const Hidraw&) = delete;

  // Waits up to timeoutMs for a hidraw node with these IDs and opens it.
  bool OpenWhenPresent(std::uint16_t vendor, std::uint16_t product, int timeoutMs);
  // True when no hidraw node with these IDs is present (the device has gone).
  static bool Absent(std::uint16_t vendor, std::uint16_t product);

  const std::string& node() const { return node_; }
  std::vector<std::uint8_t> Descriptor();
  // report[0] is the report ID; returns the byte count the kernel gave, -1 on error.
  int GetFeature(std::vector<std::uint8_t>& report);
  int SetFeature(const std::vector<std::uint8_t>& report);

 private:
  int fd_ = -1;
  std::string node_;
};

}  // namespace lf::vmtest
