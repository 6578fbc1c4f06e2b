// The HID layer against the real Linux kernel: a uhid device shaped like the monitor (report
// IDs, a 32-bit value, 128- and 512-byte arrays, a control declared only as a button, a
// second top-level collection), reached through /dev/hidrawN by the udev bus, the hidraw
// transport and CHidWin. Needs root, /dev/uhid and hidraw: run it with run-in-vm. Exits
// non-zero on any failed check.
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "device/hid_win.h"
#include "platform/hid/descriptor_parser.h"
#include "platform/hid/hid_transfer.h"
#include "platform/linux/udev_hid_bus.h"
#include "tests/vm_hidraw/uhid_device.h"

namespace {

using lf::vmtest::Bytes;

// Incremented by Check and turned into the exit status at the end of main.
int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) {
    ++g_failures;
  }
}

// These IDs appear in the bus event text as VID_1D50&PID_0002, which main checks for.
constexpr std::uint16_t kVendor = 0x1D50;
constexpr std::uint16_t kProduct = 0x0002;
constexpr std::uint16_t kPage = 0xFF00;

// Collection 0 (page 0xFF00): feature 1 usage 0x10 (32 bits), feature 2 usage 0x40 (128
// bytes), feature 3 usage 0x41 (512 bytes), feature 4 usage 0x20 as an array item (button
// only, 4 bytes), feature 5 usage 0x35 (32 bytes), input 6 usage 0x50 (8 bits).
// Collection 1 (page 0xFF01): feature 7 usage 0x60 (16 bits).
const Bytes kDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,  //
                           0x85, 0x01, 0x09, 0x10, 0x15, 0x00, 0x27, 0xFF, 0xFF, 0xFF,
                           0xFF, 0x75, 0x20,                                            //
                           0x95, 0x01, 0xB1, 0x02,                                      //
                           0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,                    //
                           0x85, 0x02, 0x09, 0x40, 0x95, 0x80, 0xB1, 0x02,              //
                           0x85, 0x03, 0x09, 0x41, 0x96, 0x00, 0x02, 0xB1, 0x02,        //
                           0x85, 0x04, 0x09, 0x20, 0x95, 0x04, 0xB1, 0x00,              //
                           0x85, 0x05, 0x09, 0x35, 0x95, 0x20, 0xB1, 0x02,              //
                           0x85, 0x06, 0x09, 0x50, 0x95, 0x01, 0x81, 0x02,              //
                           0xC0,                                                        //
                           0x06, 0x01, 0xFF, 0x09, 0x02, 0xA1, 0x01,                    //
                           0x85, 0x07, 0x09, 0x60, 0x75, 0x10, 0x95, 0x01, 0xB1, 0x02,  //
                           0xC0};

// Builds a report of size data bytes after the ID byte, where byte i is seed + 7·i truncated to 8
// bits. For example, Pattern(2, 128, 3) gives {2, 10, 17, …}, and its last byte is 899 mod 256 =
// 131.
Bytes Pattern(std::uint8_t id, std::size_t size, std::uint8_t seed) {
  Bytes b(size + 1);
  b[0] = id;
  for (std::size_t i = 1; i < b.size(); ++i)
    b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// Waits for bus events until pred holds or the time runs out.
template <typename Pred>
bool PumpEvents(lf::hid::HidBus& bus, Pred pred, int timeoutMs) {
  // The poll timeout is recomputed from one deadline on each pass, so a stream of events cannot
  // stretch the wait. pred is tested before the first poll, so a condition that already holds
  // returns true at once.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd p{bus.EventFd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) > 0) {
      bus.DispatchEvents();
    }
  }
  return true;
}

// Filled by the bus handler set in main, with arrivals and removals kept apart so each can be
// counted separately.
struct Events {
  std::vector<lf::hid::HidBusEvent> arrivals;
  std::vector<lf::hid::HidBusEvent> removals;
};

bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Exercises the raw transport directly. The get uses a 5-byte buffer, ID 1 followed by four data
// bytes, and expects the device's table entry with the ID kept first. The version check expects 0
// even though Create passed 0x0100.
void CheckTransport(lf::hid::HidBus& bus, const std::string& path, lf::vmtest::UhidDevice& dev) {
  auto transport = bus.Open(path);
  Check(transport != nullptr, "open " + path + " read-only");
  if (transport == nullptr)
    return;
  lf::hid::HidAttributes attributes;
  Check(transport->GetAttributes(&attributes) == lf::hid::TransferResult::kOk &&
            attributes.vendorId == kVendor && attributes.productId == kProduct,
        "HIDIOCGRAWINFO gives vendor and product");
  Check(attributes.versionNumber == 0, "no USB parent: version number 0");
  Bytes descriptor;
  Check(transport->GetReportDescriptor(&descriptor) == lf::hid::TransferResult::kOk &&
            descriptor == kDescriptor,
        "HIDIOCGRDESC gives the whole descriptor");
  Bytes report = {1, 0, 0, 0, 0};
  std::size_t received = 0;
  Check(transport->GetFeature(report, &received) == lf::hid::TransferResult::kOk && received == 5 &&
            report == Bytes({1, 0x78, 0x56, 0x34, 0x12}),
        "HIDIOCGFEATURE(5) of report 1 answers 5 bytes, ID first");
  const Bytes set = {1, 0xAA, 0xBB, 0xCC, 0xDD};
  Check(transport->SetFeature(set) == lf::hid::TransferResult::kOk && !dev.SetRequests().empty() &&
            dev.SetRequests().back() == set,
        "HIDIOCSFEATURE(5) hands all 5 bytes to the device");
  // Report 9 is not in the device's table, so Serve answers EIO. The transport must map that to
  // kFailed, not kNotConnected.
  Bytes missing = {9, 0, 0};
  Check(transport->GetFeature(missing, &received) == lf::hid::TransferResult::kFailed,
        "a refused request is a failure, not a disconnection");
  // The set above replaced report 1's stored answer with AA BB CC DD. This restores 78 56 34 12,
  // so CheckHidWin reads 0x12345678.
  dev.SetFeature(1, {1, 0x78, 0x56, 0x34, 0x12});
}

// Shared by the reader's callbacks and the test thread. usages is guarded by mutex and waited on
// through changed. stopped is read only after StopInputReader has returned.
struct InputLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::uint16_t> usages;
  int stopped = 0;
};

void OnInput(lf::CHidDevice*, std::uint16_t, std::uint16_t usage, std::uint16_t, std::uint16_t,
             const std::uint8_t*, void* context) {
  auto* log = static_cast<InputLog*>(context);
  std::lock_guard lock(log->mutex);
  log->usages.push_back(usage);
  log->changed.notify_all();
}

void OnStopped(lf::CHidDevice*, void* context) {
  ++static_cast<InputLog*>(context)->stopped;
}

// Returns null when OpenHidRecord fails; otherwise the CHidWin takes ownership of the record.
std::unique_ptr<lf::CHidWin> OpenWin(const std::string& path) {
  auto record = std::make_unique<lf::HidDeviceRecord>();
  if (!lf::OpenHidRecord(record.get(), path, false, false)) {
    return nullptr;
  }
  return std::make_unique<lf::CHidWin>(std::move(record));
}

void CheckHidWin(const std::string& path, lf::vmtest::UhidDevice& dev) {
  auto hid = OpenWin(path);
  Check(hid != nullptr, "OpenHidRecord + CHidWin on " + path);
  if (hid == nullptr)
    return;
  Check(hid->GetVendorId() == kVendor && hid->GetProductId() == kProduct, "CHidWin attributes");
  std::uint32_t value = 0;
  Check(hid->GetFeatureValue(kPage, 0x10, &value) == lf::kResultOk && value == 0x12345678,
        "GetFeatureValue reads the 32-bit value");
  const std::size_t setsBefore = dev.SetRequests().size();
  // 0x01020304 must arrive as ID 1 followed by 04 03 02 01, low byte first, and as exactly one new
  // set request.
  Check(lf::WriteFeatureValue(hid.get(), kPage, 0x10, 0x01020304) == lf::kResultOk &&
            dev.SetRequests().size() == setsBefore + 1 &&
            dev.SetRequests().back() == Bytes({1, 4, 3, 2, 1}),
        "WriteFeatureValue sends report 1 with the value low byte first, 5 bytes");
  const Bytes array128 = Pattern(2, 128, 3);
  dev.SetFeature(2, array128);
  Bytes buffer(128);
  // GetFeatureData returns the data without the ID, so the buffer is compared with the pattern
  // minus its first byte.
  Check(hid->GetFeatureData(kPage, 0x40, buffer.data(), 128) == lf::kResultOk &&
            buffer == Bytes(array128.begin() + 1, array128.end()),
        "GetFeatureData of the 128-byte array from offset 0");
  const Bytes array512 = Pattern(3, 512, 9);
  // Only the 512 data bytes are passed, and the device must see 513 with ID 3 in front. Because
  // Serve stores a set as that report's answer, the read below gets these bytes back without a
  // SetFeature call.
  Check(hid->SetFeatureData(kPage, 0x41, array512.data() + 1, 512) == lf::kResultOk &&
            dev.SetRequests().back() == array512,
        "SetFeatureData of the 512-byte array sends 513 bytes");
  Bytes big(512);
  Check(hid->GetFeatureData(kPage, 0x41, big.data(), 512) == lf::kResultOk &&
            big == Bytes(array512.begin() + 1, array512.end()),
        "the 512-byte array reads back");
  // Stored bytes 44 33 22 11, read low byte first, give 0x11223344.
  dev.SetFeature(4, {4, 0x44, 0x33, 0x22, 0x11});
  Check(
      lf::ReadFeatureValue(hid.get(), kPage, 0x20, &value) == lf::kResultOk && value == 0x11223344,
      "ReadFeatureValue reaches the button-only usage through the raw form");
  Check(hid->SetFeatureRaw32(kPage, 0x20, 0xA1B2C3D4) == lf::kResultOk &&
            dev.SetRequests().back() == Bytes({4, 0xD4, 0xC3, 0xB2, 0xA1}),
        "SetFeatureRaw32 sends the raw 5-byte form");
  // ID 5, then 16 characters, zero-padded to 33 bytes, which is the ID plus report 5's 32 bytes.
  // The check expects the first 8 characters as the serial and the next 8 as the model.
  Bytes identity = {5};
  for (char c : std::string("12345678MODEL-X1"))
    identity.push_back(static_cast<std::uint8_t>(c));
  identity.resize(33, 0);
  dev.SetFeature(5, identity);
  std::string serial;
  std::string model;
  Check(hid->GetSerialAndModel(&serial, &model) == lf::kResultOk && serial == "12345678" &&
            model == "MODEL-X1",
        "GetSerialAndModel");
  // The device answers report 0 with EIO, so this holds only if a refused request is not taken as
  // a disconnection.
  Check(hid->IsConnected(), "IsConnected while present (report 0 is refused)");

  InputLog log;
  Check(hid->StartInputReader(OnInput, OnStopped, &log) == lf::kResultOk, "StartInputReader");
  // The pause gives the reader thread time to start before the device sends input.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Input report 6 with one data byte; the descriptor maps report 6 to usage 0x50, which the
  // callback must report.
  dev.SendInput({6, 0x2A});
  {
    std::unique_lock lock(log.mutex);
    Check(
        log.changed.wait_for(lock, std::chrono::seconds(10), [&] { return !log.usages.empty(); }) &&
            log.usages[0] == 0x50,
        "the reader delivers input usage 0x50");
  }
  // OnStopped must have run exactly once by the time StopInputReader returns.
  Check(hid->StopInputReader() == lf::kResultOk && log.stopped == 1, "StopInputReader");
}

// Collection 1 is opened through the same node's path with #1 appended.
void CheckSecondCollection(const std::string& path, lf::vmtest::UhidDevice& dev) {
  auto hid = OpenWin(path);
  Check(hid != nullptr, "the second top-level collection opens as " + path);
  if (hid == nullptr)
    return;
  Check(hid->HasFeaturePage(0xFF01) && !hid->HasFeaturePage(kPage),
        "it holds only its own collection's controls");
  // Report 7 is the ID plus two bytes; 34 12 read low byte first gives 0x1234.
  dev.SetFeature(7, {7, 0x34, 0x12});
  std::uint32_t value = 0;
  Check(hid->GetFeatureValue(0xFF01, 0x60, &value) == lf::kResultOk && value == 0x1234,
        "a 3-byte feature report of the second collection");
}

}  // namespace

int main() {
  lf::hid::UdevHidBus bus;
  lf::hid::InstallHidBus(&bus);
  Events events;
  bus.SetEventHandler([&](const lf::hid::HidBusEvent& e) {
    (e.kind == lf::hid::HidBusEventKind::kArrival ? events.arrivals : events.removals).push_back(e);
  });
  Check(bus.EventFd() >= 0, "the bus has an event descriptor");
  // Interfaces already present are counted, so later checks count only the two paths this device
  // adds.
  const std::size_t before = bus.ListInterfaces().size();

  lf::vmtest::UhidDevice dev;
  // Report 1 is given an answer before Create, so it exists by the time the device appears.
  dev.SetFeature(1, {1, 0x78, 0x56, 0x34, 0x12});
  if (!dev.Create(kDescriptor, kVendor, kProduct, 0x0100)) {
    std::printf("FAIL cannot create the uhid device\n");
    return 1;
  }
  Check(PumpEvents(
            bus, [&] { return events.arrivals.size() >= 2; }, 10000),
        "arrival events for both collections");
  const std::vector<std::string> paths = bus.ListInterfaces();
  Check(paths.size() == before + 2, "ListInterfaces lists one path per collection");
  std::string first;
  for (const auto& e : events.arrivals) {
    std::printf("     arrival %s  %s\n", e.path.c_str(), e.interfaceText.c_str());
    Check(e.interfaceText.find("VID_1D50&PID_0002") != std::string::npos,
          "the arrival names VID_1D50&PID_0002");
    // The path without '#' is collection 0's node; collection 1 arrives as that path with #1.
    if (e.path.find('#') == std::string::npos)
      first = e.path;
  }
  Check(!first.empty() && Has(paths, first) && Has(paths, first + "#1"),
        "paths are the node and the node with #1");
  // Every later check opens this path, so the test stops here without it.
  if (first.empty()) {
    return 1;
  }
  CheckTransport(bus, first, dev);
  CheckHidWin(first, dev);
  CheckSecondCollection(first + "#1", dev);

  // Both handles are opened before Destroy so their behaviour after removal can be checked.
  auto survivor = OpenWin(first);
  auto transport = bus.Open(first);
  dev.Destroy();
  Check(PumpEvents(
            bus, [&] { return events.removals.size() >= 2; }, 10000),
        "removal events for both collections");
  for (const auto& e : events.removals) {
    Check(e.interfaceText.find("VID_1D50&PID_0002") != std::string::npos,
          "the removal of " + e.path + " names VID_1D50&PID_0002");
  }
  Bytes report = {1, 0, 0, 0, 0};
  std::size_t received = 0;
  // A transfer on a removed device must report kNotConnected, unlike the kFailed of a refused
  // report.
  Check(transport != nullptr &&
            transport->GetFeature(report, &received) == lf::hid::TransferResult::kNotConnected,
        "a transfer after removal is 'not connected'");
  std::uint32_t value = 0;
  Check(survivor != nullptr && !survivor->IsConnected(), "IsConnected turns false");
  Check(survivor != nullptr && survivor->GetFeatureValue(kPage, 0x10, &value) == lf::kErrFailed,
        "transfers of the unplugged device fail with 0x80000000");
  // Both paths must have left the list, bringing the count back to its starting value.
  Check(bus.ListInterfaces().size() == before, "the paths are gone from the list");
  // The global bus is uninstalled before the local bus goes out of scope at the end of main.
  lf::hid::InstallHidBus(nullptr);
  std::printf("%s: %d failed checks\n", g_failures == 0 ? "PASS" : "FAIL", g_failures);
  return g_failures == 0 ? 0 : 1;
}
