// A recording: what a monitor's interfaces declared and what they answered to the reads the
// tool makes before it changes anything, as one versioned JSON document a person can read
// and edit (docs/recording.md). Fields this version does not know are kept as they were
// read and written back unchanged; a known field of the wrong kind is refused by its name.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result_codes.h"

namespace lf {

inline constexpr std::string_view kRecordingFormat = "lumaflash-recording";
inline constexpr int kRecordingVersion = 1;

// One feature exchange as it went over the wire. sent: the bytes handed to the device (a
// get sends only the report ID byte); answered: what came back, report ID byte first
// (empty for a set).
struct RecordedExchange {
  bool set = false;
  std::uint8_t reportId = 0;
  std::vector<std::uint8_t> sent;
  std::vector<std::uint8_t> answered;
  std::string result;  // "ok", "failed", "not connected" or "refused" (never sent)
  nlohmann::ordered_json raw = nlohmann::ordered_json::object();
};

// One read the tool makes, with the value it took from the answers and every exchange it
// took to get there.
struct RecordedRead {
  std::string name;  // "identity", "version_ab", "setting_b8", "block_info", ...
  ResultCode result = kResultOk;
  nlohmann::ordered_json value;  // null when the read failed
  std::vector<RecordedExchange> exchanges;
  nlohmann::ordered_json raw = nlohmann::ordered_json::object();
};

struct RecordedInterface {
  std::string mode;  // "normal" or "update"
  std::string path;
  std::string bus = "usb";
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
  std::optional<std::string> productString;
  std::optional<std::string> serialString;
  std::vector<std::uint8_t> reportDescriptor;
  int collection = 0;
  std::uint16_t usagePage = 0;
  std::uint16_t usage = 0;
  std::vector<RecordedRead> reads;
  nlohmann::ordered_json raw = nlohmann::ordered_json::object();

  // The read of that name, or null.
  const RecordedRead* Read(std::string_view readName) const;
};

struct Recording {
  std::string tool;        // program and version that made it
  std::string recordedAt;  // UTC, ISO 8601
  bool anonymized = false;
  std::vector<RecordedInterface> interfaces;
  nlohmann::ordered_json raw = nlohmann::ordered_json::object();

  // The first interface of that mode ("normal" or "update"), or null.
  const RecordedInterface* Interface(std::string_view mode) const;
};

// The document, indented for people.
std::string EncodeRecording(const Recording& recording);
// Refuses anything but a recording of this format and version; *error names the field
// ("interfaces[0].report_descriptor: ...") or the place where the JSON breaks.
bool DecodeRecording(std::string_view text, Recording* recording, std::string* error);

// Bytes as upper-case hex pairs separated by spaces, and back (whitespace between pairs is
// free; anything else is refused).
std::string BytesToHex(const std::vector<std::uint8_t>& bytes);
bool HexToBytes(std::string_view text, std::vector<std::uint8_t>* bytes);

// Replaces serial (as text and as bytes) everywhere in the recording with a stand-in of the
// same length, so that the recording can be shared in public.
void AnonymizeRecording(Recording* recording, const std::string& serial);
inline constexpr char kSerialStandIn = 'X';

}  // namespace lf
