// A virtual HID device made through /dev/uhid for the real-kernel test: it answers feature
// requests from a table of report contents (ID byte first), keeps what SET_REPORT wrote,
// and records the bytes of every set request.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lf::vmtest {

using Bytes = std::vector<std::uint8_t>;

class UhidDevice {
 public:
  UhidDevice() = default;
  ~UhidDevice();
  UhidDevice(const UhidDevice&) = delete;
  UhidDevice& operator=(const UhidDevice&) = delete;

  bool Create(const Bytes& descriptor, std::uint16_t vendor, std::uint16_t product,
              std::uint16_t version);
  void Destroy();
  bool SendInput(const Bytes& report);

  void SetFeature(std::uint8_t id, Bytes answer);
  std::vector<Bytes> SetRequests();
  std::vector<Bytes> GetRequests();

 private:
  void Serve();
  bool Write(const void* event, std::size_t size);

  int fd_ = -1;
  std::thread server_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::map<std::uint8_t, Bytes> features_;
  std::vector<Bytes> sets_;
  std::vector<Bytes> gets_;  // report ID and requested type of every get
};

}  // namespace lf::vmtest
