/*
 * Records the maker's monitors by installing a ReadOnlyBus as the process-wide bus for the length
 * of RecordMonitor, and restoring the previous bus on every return. For each interface path,
 * DescribeInterface opens it to take attributes, strings, descriptor and top usage.
 * RecordInterface then opens it again as a device and runs the identity, status, version and
 * setting reads that fit its mode. One log vector is shared: the read-only bus appends every
 * feature exchange to it, and InterfaceReader empties it around each read so that each recorded
 * read carries exactly the exchanges made during it. Anonymizing, when asked, runs last.
 */
#include "session/monitor_recorder.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <memory>

#include "build_settings.h"
#include "device/hid_record.h"
#include "device/hid_win.h"
#include "discovery/device_class.h"
#include "platform/hid/descriptor_parser.h"
#include "platform/hid/hid_transfer.h"
#include "protocol/block_channel.h"
#include "protocol/identity_commands.h"
#include "protocol/monitor_usages.h"
#include "protocol/presence_commands.h"
#include "protocol/setting_commands.h"
#include "protocol/usage_access.h"
#include "session/read_only_bus.h"

namespace lf {
namespace {

using json = nlohmann::ordered_json;

// Linear search of kMakerVendorIds; an interface of any other vendor is skipped when listing and
// refused when named.
bool IsMakerVendor(std::uint16_t vendorId) {
  for (std::uint16_t id : kMakerVendorIds) {
    if (id == vendorId) {
      return true;
    }
  }
  return false;
}

// Update mode shows either in one of the listed product IDs, or in the normal product ID carrying
// the update-mode version number.
bool IsUpdateModePresentation(const hid::HidAttributes& attributes) {
  return attributes.productId == kProductWithMarker || attributes.productId == 14 ||
         (attributes.productId == kProductNormal &&
          attributes.versionNumber == kUpdateModeVersionNumber);
}

// Runs the reads of one interface, filing the exchanges each one made under its name.
class InterfaceReader {
 public:
  // All three pointers are borrowed: device and interface must outlive the reader, and log must be
  // the vector the read-only bus appends to.
  InterfaceReader(CHidDevice* device, std::vector<RecordedExchange>* log,
                  RecordedInterface* interface)
      : device_(device), log_(log), interface_(interface) {}

  void Read(const std::string& name, const std::function<ResultCode(json*)>& read) {
    // Clearing first drops exchanges made before this read, such as those made while opening the
    // device, so they are not filed under its name.
    log_->clear();
    RecordedRead entry;
    entry.name = name;
    json value;
    entry.result = read(&value);
    // A failed read keeps its result code and exchanges but records null as its value, whatever
    // the callback wrote.
    entry.value = Succeeded(entry.result) ? std::move(value) : json();
    entry.exchanges = std::move(*log_);
    // A moved-from vector is valid but not surely empty, so it is cleared before the next read's
    // exchanges are appended.
    log_->clear();
    interface_->reads.push_back(std::move(entry));
  }

  // Wraps a setting reader that takes the device and an int32 out-parameter; the value is stored
  // as a JSON number.
  void Setting(const std::string& name, ResultCode (*read)(CHidDevice*, std::int32_t*)) {
    Read(name, [&](json* value) {
      std::int32_t setting = 0;
      const ResultCode code = read(device_, &setting);
      *value = setting;
      return code;
    });
  }

  void Value(const std::string& name, std::uint16_t page, std::uint16_t usage) {
    Read(name, [&](json* value) {
      std::uint32_t word = 0;
      const ResultCode code = ReadValue(device_, page, usage, &word);
      *value = word;
      return code;
    });
  }

  void Identity() {
    Read("identity", [&](json* value) {
      std::string serial;
      std::string model;
      const ResultCode code = ReadIdentity(device_, &serial, &model);
      *value = {{"serial", serial}, {"model", model}};
      return code;
    });
  }

  // Reads that need a block channel or a handshake run only when the device reports one, so a
  // recording of a device without them lacks those names.
  void NormalModeReads() {
    Identity();
    Value("status", usage::kPageStatus, usage::kStatus);
    Read("version_ab", [&](json* value) {
      std::uint16_t a = 0;
      std::uint16_t b = 0;
      const ResultCode code = ReadVersionWords(device_, &a, &b);
      *value = {{"a", a}, {"b", b}};
      return code;
    });
    if (HasBlockChannel(device_)) {
      Read("version_c", [&](json* value) {
        std::uint16_t c = 0;
        const ResultCode code = ReadVersionWordC(device_, &c);
        *value = c;
        return code;
      });
    }
    Setting("setting_b8", ReadSettingB8);
    Setting("setting_54", ReadSetting54);
    Setting("setting_53", ReadSetting53);
    Setting("setting_45", ReadSetting45);
    if (HasHandshake(device_)) {
      Value("handshake", usage::kPageHandshake, usage::kHandshake);
      Setting("setting_22", ReadSetting22);
    }
    if (HasBlockChannel(device_)) {
      Read("block_info", [&](json* value) {
        std::uint16_t blockSize = 0;
        std::uint16_t maxBlocks = 0;
        const ResultCode code = ReadBlockInfo(device_, &blockSize, &maxBlocks);
        *value = {{"block_size", blockSize}, {"max_blocks", maxBlocks}};
        return code;
      });
    }
  }

  // In update mode only identity and status are read.
  void UpdateModeReads() {
    Identity();
    Value("status", usage::kPageStatus, usage::kStatus);
  }

 private:
  CHidDevice* device_;
  std::vector<RecordedExchange>* log_;
  RecordedInterface* interface_;
};

// What the interface says of itself without a feature exchange; false when it is no
// maker interface or cannot be asked.
bool DescribeInterface(hid::HidBus& bus, const std::string& path, RecordedInterface* interface) {
  // The transport is released when this function returns, so RecordInterface opens the interface
  // afresh.
  std::unique_ptr<hid::HidTransport> transport = bus.Open(path);
  hid::HidAttributes attributes;
  // Short-circuit order: attributes are asked only of an opened transport, and the descriptor only
  // of a maker vendor's interface.
  if (transport == nullptr || transport->GetAttributes(&attributes) != hid::TransferResult::kOk ||
      !IsMakerVendor(attributes.vendorId) ||
      transport->GetReportDescriptor(&interface->reportDescriptor) != hid::TransferResult::kOk) {
    return false;
  }
  interface->path = path;
  interface->vendorId = attributes.vendorId;
  interface->productId = attributes.productId;
  interface->versionNumber = attributes.versionNumber;
  // This mode comes from the attributes alone; RecordInterface can turn normal into update, never
  // the reverse.
  interface->mode = IsUpdateModePresentation(attributes) ? "update" : "normal";
  interface->collection = transport->TopLevelCollection();
  std::string product;
  std::string serial;
  // Strings and usage are optional: when they fail, their fields keep their defaults and the
  // interface is still recorded.
  if (transport->GetStrings(&product, &serial) == hid::TransferResult::kOk) {
    interface->productString = product;
    interface->serialString = serial;
  }
  hid::HidPreparsedData data;
  if (hid::ParseReportDescriptor(interface->reportDescriptor, interface->collection, &data).ok()) {
    interface->usagePage = data.usagePage;
    interface->usage = data.usage;
  }
  return true;
}

void RecordInterface(const std::string& path, std::vector<RecordedExchange>* log,
                     RecordedInterface* interface) {
  auto record = std::make_unique<HidDeviceRecord>();
  if (!OpenHidRecord(record.get(), path, false, false)) {
    return;  // the descriptor is kept; a monitor the parser refuses answers no reads
  }
  CHidWin device(std::move(record));
  bool updateMode = false;
  // A failing mode query leaves the mode taken from the attributes.
  if (Succeeded(IsUpdateMode(&device, &updateMode)) && updateMode) {
    interface->mode = "update";
  }
  InterfaceReader reader(&device, log, interface);
  if (interface->mode == "update") {
    reader.UpdateModeReads();
  } else {
    reader.NormalModeReads();
  }
}

// Takes the serial of the first interface whose identity read holds a non-empty serial text; when
// none does, the result is empty and anonymizing only sets the flag.
std::string RecordedSerial(const Recording& recording) {
  for (const RecordedInterface& interface : recording.interfaces) {
    const RecordedRead* identity = interface.Read("identity");
    if (identity != nullptr && identity->value.is_object() &&
        identity->value.value("serial", "") != "") {
      return identity->value["serial"].get<std::string>();
    }
  }
  return {};
}

// Puts the bus back however the recording ends.
class InstalledBus {
 public:
  // The current bus is taken before the install, so the destructor can put it back.
  explicit InstalledBus(hid::HidBus* bus) : previous_(&hid::GetHidBus()) {
    hid::InstallHidBus(bus);
  }
  ~InstalledBus() { hid::InstallHidBus(previous_); }
  // Copying is deleted so that the previous bus is restored exactly once.
  InstalledBus(const InstalledBus&) = delete;
  InstalledBus& operator=(const InstalledBus&) = delete;

 private:
  hid::HidBus* previous_;
};

}  // namespace

// The 32-byte buffer holds the 20 characters of the stamp and its terminator; gmtime_r fills a
// local struct, so no shared time state is touched.
std::string RecordingTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

ResultCode RecordMonitor(const RecordRequest& request, Recording* recording, std::string* error) {
  std::vector<RecordedExchange> log;
  // Declared after log and before installed, so on return installed restores the previous bus
  // first, then bus is destroyed, then log.
  ReadOnlyBus bus(hid::GetHidBus(), &log);
  InstalledBus installed(&bus);
  *recording = Recording{};
  recording->tool = request.tool;
  recording->recordedAt = RecordingTimeNow();
  // An empty devicePath lists every interface on the bus; a named one is tried alone.
  const std::vector<std::string> paths =
      request.devicePath.empty() ? bus.ListInterfaces() : std::vector{request.devicePath};
  for (const std::string& path : paths) {
    RecordedInterface interface;
    if (!DescribeInterface(bus, path, &interface)) {
      // Only a named path turns a refusal into an error; while listing, foreign or unopenable
      // interfaces are skipped.
      if (!request.devicePath.empty()) {
        *error = path + " cannot be opened, or is no interface of the maker's monitors";
        return kErrCannotOpen;
      }
      continue;
    }
    RecordInterface(path, &log, &interface);
    recording->interfaces.push_back(std::move(interface));
  }
  // Reached when listing found no maker interface; a named path that failed has already returned.
  if (recording->interfaces.empty()) {
    *error = "no monitor of the maker is connected";
    return kErrNotFound;
  }
  if (request.anonymize) {
    // Runs after every interface is recorded, so a serial found in one is replaced in all of them.
    AnonymizeRecording(recording, RecordedSerial(*recording));
  }
  return kResultOk;
}

}  // namespace lf
