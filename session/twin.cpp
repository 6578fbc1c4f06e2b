/*
 * Turns a recording of a monitor into a sim::MonitorConfig and opens an emulated session with it.
 * ReadRecordingFile reads and decodes the file. BuildTwinConfig resets the config, fills layout,
 * identity and settings from the normal-mode interface, takes the optional update-mode interface,
 * then checks that both modes' layouts have every control they need. OpenTwinSession chains these
 * and starts the session on the fast clock with no state file. Every failure is a false or null
 * return with a readable reason in *error.
 */
#include "session/twin.h"

#include <cstdio>

#include "platform/hid/descriptor_parser.h"
#include "sim/report_layout.h"
#include "updatefile/whole_file.h"

namespace lf {
namespace {

using json = nlohmann::ordered_json;

// Upper bound passed to ReadWholeFile; 16 << 20 is 16 MiB, the figure the read error names.
constexpr std::uintmax_t kMaxRecordingBytes = 16u << 20;
// Together with the normal product ID, this version number selects the kProduct2Version40000
// presentation in TakeUpdateInterface.
constexpr std::uint16_t kUpdateModeVersionNumber = 40000;

// Hex text for error messages, e.g. page 0xFF02 and usage 0xC4 give "0xFF02:0xC4"; the longest
// form, 0xFFFF:0xFFFF, needs 14 bytes with its terminator.
std::string UsageText(std::uint16_t page, std::uint16_t usage) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X:0x%02X", page, usage);
  return text;
}

// The feature usages one interface's descriptor declares, and the byte length of each.
class DeclaredUsages {
 public:
  // Fills data_ from the raw descriptor; on refusal *error names the interface's mode, the
  // parser's reason and the byte offset where it stopped.
  bool Parse(const RecordedInterface& interface, std::string* error) {
    const hid::ParseResult parsed =
        hid::ParseReportDescriptor(interface.reportDescriptor, 0, &data_);
    if (!parsed.ok()) {
      *error = "the report descriptor of the " + interface.mode +
               "-mode interface is refused: " + std::string(hid::DescribeParseError(parsed.error)) +
               " (at byte " + std::to_string(parsed.offset) + ")";
      return false;
    }
    return true;
  }
  bool Has(std::uint16_t page, std::uint16_t usage) const { return ByteLength(page, usage) > 0; }
  // Looks only at feature reports and takes the first value or button capability of the page that
  // covers the usage. A value field gives bitSize × reportCount / 8 bytes (one element for a
  // range), e.g. 8 bits × 16 = 16 bytes, and a button gives 4. Zero means undeclared, so Has also
  // treats a field under eight bits as absent.
  std::size_t ByteLength(std::uint16_t page, std::uint16_t usage) const {
    const hid::HidReportTable& table = data_.Table(hid::ReportKind::kFeature);
    for (const hid::HidValueCaps& cap : table.valueCaps) {
      if (cap.usagePage == page && cap.HasUsage(usage)) {
        return static_cast<std::size_t>(cap.bitSize) * (cap.isRange ? 1 : cap.reportCount) / 8;
      }
    }
    for (const hid::HidButtonCaps& cap : table.buttonCaps) {
      if (cap.usagePage == page && cap.HasUsage(usage)) {
        return 4;
      }
    }
    return 0;
  }
  bool UsesReportIds() const { return data_.usesReportIds; }

 private:
  hid::HidPreparsedData data_;
};

// A value the recording read, or nothing when the read is absent or failed.
const json* ReadValue(const RecordedInterface& interface, const char* name) {
  const RecordedRead* read = interface.Read(name);
  if (read == nullptr || Failed(read->result) || read->value.is_null()) {
    return nullptr;
  }
  return &read->value;
}

// Writes *out only for a non-negative integer, taken from the value itself when key is null, else
// from that member of an object; anything else leaves the caller's default in place.
template <typename T>
void TakeNumber(const json* value, const char* key, T* out) {
  if (value == nullptr) {
    return;
  }
  const json* field = value;
  if (key != nullptr) {
    if (!value->is_object() || !value->contains(key)) {
      return;
    }
    field = &(*value)[key];
  }
  if (field->is_number_unsigned() ||
      (field->is_number_integer() && field->get<std::int64_t>() >= 0)) {
    *out = static_cast<T>(field->get<std::uint64_t>());
  }
}

// The two lengths are overwritten only when the descriptor declares the usage, so MonitorConfig's
// defaults stand otherwise. Setting 45 prefers its own usage, then control through A4, else none.
void TakeNormalLayout(const DeclaredUsages& usages, sim::MonitorConfig* config) {
  using namespace sim::usage;
  config->reportIds = usages.UsesReportIds();
  config->blockChannel = usages.Has(kPageTransfer, kBlockHeader);
  config->handshake = usages.Has(kPageHandshake, kHandshake);
  config->setting54OwnUsage = usages.Has(kPageStatus, kSetting54);
  config->setting53OwnUsage = usages.Has(kPageStatus, kSetting53);
  config->setting45Control = usages.Has(kPageStatus, kSetting45) ? sim::Setting45Control::kOwnUsage
                             : usages.Has(kPageStatus, kSettingA4)
                                 ? sim::Setting45Control::kThroughA4
                                 : sim::Setting45Control::kNone;
  if (const std::size_t length = usages.ByteLength(kPageIdentity, kIdentity); length > 0) {
    config->identityLength = length;
  }
  if (const std::size_t length = usages.ByteLength(kPageIdentity, kVersionArray); length > 0) {
    config->versionArrayLength = length;
  }
}

// The settings as the host read them, stored the way this monitor's controls carry them.
void TakeSettings(const RecordedInterface& normal, sim::MonitorConfig* config) {
  // Defaults for when the recording has no usable read: settings 54 and 53 on, 45 off.
  std::uint32_t s54 = 1;
  std::uint32_t s53 = 1;
  std::uint32_t s45 = 0;
  TakeNumber(ReadValue(normal, "setting_b8"), nullptr, &config->settingB8);
  TakeNumber(ReadValue(normal, "setting_54"), nullptr, &s54);
  TakeNumber(ReadValue(normal, "setting_53"), nullptr, &s53);
  TakeNumber(ReadValue(normal, "setting_45"), nullptr, &s45);
  TakeNumber(ReadValue(normal, "setting_22"), nullptr, &config->setting22);
  config->setting54 = s54;
  config->setting53 = s53;
  // A bit is set only for a setting without its own usage that read 0: 0x20 for 54, 0x10 for 53.
  // With neither own usage, s54 = 0 and s53 = 1 give 0x20.
  config->settingsWord = (config->setting54OwnUsage || s54 != 0 ? 0u : 0x20u) |
                         (config->setting53OwnUsage || s53 != 0 ? 0u : 0x10u);
  config->setting45 = s45;
  config->settingA4 = s45 != 0 ? 1200 : 0;
}

void TakeIdentity(const RecordedInterface& normal, sim::MonitorConfig* config) {
  config->vendorId = normal.vendorId;
  config->normalProductId = normal.productId;
  config->normalVersionNumber = normal.versionNumber;
  if (const json* identity = ReadValue(normal, "identity"); identity != nullptr) {
    config->serial = identity->value("serial", config->serial);
    config->model = identity->value("model", config->model);
  }
  const json* ab = ReadValue(normal, "version_ab");
  TakeNumber(ab, "a", &config->version.a);
  TakeNumber(ab, "b", &config->version.b);
  TakeNumber(ReadValue(normal, "version_c"), nullptr, &config->version.c);
  const json* capacity = ReadValue(normal, "block_info");
  TakeNumber(capacity, "block_size", &config->blockSize);
  TakeNumber(capacity, "max_blocks", &config->blockCount);
}

// Needs the normal-mode fields already filled, since the presentation compares the update product
// ID with normalProductId. Product 14 comes first, then the normal product ID at version 40000;
// any other pair becomes kProduct6. From this parse only the marker and loader-target usages are
// kept, along with the raw descriptor.
bool TakeUpdateInterface(const RecordedInterface& update, sim::MonitorConfig* config,
                         std::string* error) {
  DeclaredUsages usages;
  if (!usages.Parse(update, error)) {
    return false;
  }
  if (update.productId == 14) {
    config->updatePresentation = sim::UpdatePresentation::kProduct14;
  } else if (update.productId == config->normalProductId &&
             update.versionNumber == kUpdateModeVersionNumber) {
    config->updatePresentation = sim::UpdatePresentation::kProduct2Version40000;
  } else {
    config->updatePresentation = sim::UpdatePresentation::kProduct6;
  }
  config->updateMarker = usages.Has(sim::usage::kPageTransfer, sim::usage::kUpdateMarker);
  config->loaderTargetSelect = usages.Has(sim::usage::kPageTransfer, sim::usage::kLoaderTarget);
  config->updateDescriptor = update.reportDescriptor;
  return true;
}

// The first control of a mode the descriptor lacks, named.
bool CheckControls(const sim::MonitorConfig& config, sim::MonitorMode mode, const char* modeName,
                   std::string* error) {
  // LayoutFor lists the controls the mode needs that the config's descriptor cannot supply; only
  // the first is named.
  const sim::ReportLayout layout = sim::LayoutFor(config, mode);
  if (layout.Missing().empty()) {
    return true;
  }
  const sim::ControlDef& missing = layout.Missing().front();
  *error = std::string("the report descriptor of the ") + modeName + "-mode interface lacks " +
           UsageText(missing.page, missing.usage) +
           ", which the update protocol needs (or declares it in a form it cannot use)";
  return false;
}

}  // namespace

bool BuildTwinConfig(const Recording& recording, sim::MonitorConfig* config, std::string* error) {
  // The normal-mode interface is required. Without an update-mode interface, the update fields
  // keep their defaults, and update mode is still checked below.
  const RecordedInterface* normal = recording.Interface("normal");
  if (normal == nullptr) {
    *error =
        "the recording holds no normal-mode interface (record the monitor while it runs "
        "normally)";
    return false;
  }
  if (normal->collection != 0) {
    *error =
        "the twin takes the first top-level collection of a descriptor; the recorded "
        "interface presents collection " +
        std::to_string(normal->collection);
    return false;
  }
  *config = sim::MonitorConfig{};
  // *config was reset just above, so a false return from here on may leave it partly filled.
  DeclaredUsages usages;
  if (!usages.Parse(*normal, error)) {
    return false;
  }
  // Order matters: TakeSettings reads the own-usage flags that TakeNormalLayout sets, and
  // TakeUpdateInterface reads the product ID that TakeIdentity sets.
  TakeNormalLayout(usages, config);
  TakeIdentity(*normal, config);
  TakeSettings(*normal, config);
  config->normalDescriptor = normal->reportDescriptor;
  if (const RecordedInterface* update = recording.Interface("update");
      update != nullptr && !TakeUpdateInterface(*update, config, error)) {
    return false;
  }
  // The && stops at the first failing mode, so *error names a gap in the normal mode before one in
  // the update mode.
  return CheckControls(*config, sim::MonitorMode::kNormal, "normal", error) &&
         CheckControls(*config, sim::MonitorMode::kUpdate, "update", error);
}

bool ReadRecordingFile(const std::filesystem::path& path, Recording* recording,
                       std::string* error) {
  std::vector<std::uint8_t> bytes;
  if (ReadWholeFile(path, kMaxRecordingBytes, &bytes) != kResultOk) {
    *error = path.string() + ": cannot be read (missing, not a file, or larger than 16 MiB)";
    return false;
  }
  std::string reason;
  if (!DecodeRecording(std::string(bytes.begin(), bytes.end()), recording, &reason)) {
    *error = path.string() + ": " + reason;
    return false;
  }
  return true;
}

std::unique_ptr<EmulatedSession> OpenTwinSession(const Recording& recording, std::string* error) {
  sim::MonitorConfig config;
  if (!BuildTwinConfig(recording, &config, error)) {
    return nullptr;
  }
  // An empty path gives the session no state file; a failed construction shows as a non-empty
  // Error().
  auto session = std::make_unique<EmulatedSession>(config, std::filesystem::path(), kTwinSpeed);
  if (!session->Error().empty()) {
    *error = session->Error();
    return nullptr;
  }
  return session;
}

std::unique_ptr<EmulatedSession> OpenTwinSession(const std::filesystem::path& recordingFile,
                                                 std::string* error) {
  Recording recording;
  if (!ReadRecordingFile(recordingFile, &recording, error)) {
    return nullptr;
  }
  std::unique_ptr<EmulatedSession> session = OpenTwinSession(recording, error);
  // Puts the file name before the reason BuildTwinConfig or the session gave.
  if (session == nullptr) {
    *error = recordingFile.string() + ": " + *error;
  }
  return session;
}

}  // namespace lf
