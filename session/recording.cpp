/*
 * Turns a Recording into indented JSON text and back, and replaces a serial number throughout one.
 * Decoding walks the document top-down through DecodeDocument, DecodeInterface, DecodeRead and
 * DecodeExchange. Each reads its object with a FieldReader that throws a FieldError naming the
 * full path of the first bad field, and DecodeRecording catches it and returns it as text. Every
 * decoded level keeps its JSON object in raw; encoding starts from that object and overwrites the
 * known fields, so fields this program does not know survive a decode and re-encode.
 */
#include "session/recording.h"

#include <cctype>
#include <cstdio>

#include "session/hex_text.h"

namespace lf {
namespace {

using json = nlohmann::ordered_json;

// A refusal that names the field it is about.
struct FieldError {
  // Full dotted path of the field, such as interfaces[0].reads[1].name, or the bare key at the
  // root.
  std::string field;
  std::string reason;
};

// Zero-padded upper-case hex after 0x: value 0x1A with 4 digits gives "0x001A"; Number reads this
// form back.
std::string HexWord(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Reads the fields of one JSON object, naming each refused one with the object's place.
class FieldReader {
 public:
  // Keeps only a reference, so object must outlive the reader; place is the object's path, empty
  // at the document root.
  FieldReader(const json& object, std::string place) : object_(object), place_(std::move(place)) {}

  // Place interfaces[0] and key mode give interfaces[0].mode; at the root the key stands alone.
  std::string Name(std::string_view key) const {
    return place_.empty() ? std::string(key) : place_ + "." + std::string(key);
  }
  const json* Find(std::string_view key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  const json& Need(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr) {
      throw FieldError{Name(key), "missing"};
    }
    return *value;
  }
  std::string Text(std::string_view key) const {
    const json& value = Need(key);
    if (!value.is_string()) {
      throw FieldError{Name(key), "must be a text"};
    }
    return value.get<std::string>();
  }
  // A missing key and an explicit null both give no value; any type other than text is refused.
  std::optional<std::string> OptionalText(std::string_view key) const {
    const json* value = Find(key);
    if (value == nullptr || value->is_null()) {
      return std::nullopt;
    }
    if (!value->is_string()) {
      throw FieldError{Name(key), "must be a text or null"};
    }
    return value->get<std::string>();
  }
  // A missing key gives otherwise; a present one must be a JSON boolean.
  bool Flag(std::string_view key, bool otherwise) const {
    const json* value = Find(key);
    if (value == nullptr) {
      return otherwise;
    }
    if (!value->is_boolean()) {
      throw FieldError{Name(key), "must be true or false"};
    }
    return value->get<bool>();
  }
  // A whole number from 0 to max: a JSON number, or a text "0x..." in hex.
  std::uint32_t Number(std::string_view key, std::uint32_t max) const {
    // Only unsigned JSON numbers pass, so negative and fractional numbers are refused; text must
    // be 0x and one to eight hex digits, so "0x1F" gives 31, and the range check follows either
    // way.
    const json& value = Need(key);
    std::uint64_t number = 0;
    if (value.is_number_unsigned()) {
      number = value.get<std::uint64_t>();
    } else if (value.is_string() && ParseHexWord(value.get<std::string>(), &number)) {
    } else {
      throw FieldError{Name(key), "must be a whole number (or a text \"0x...\" in hex)"};
    }
    // max is inclusive: with max 255, 255 passes and 256 is refused.
    if (number > max) {
      throw FieldError{Name(key), "must be at most " + std::to_string(max)};
    }
    return static_cast<std::uint32_t>(number);
  }
  std::vector<std::uint8_t> Bytes(std::string_view key) const {
    std::vector<std::uint8_t> bytes;
    if (!HexToBytes(Text(key), &bytes)) {
      throw FieldError{Name(key), "must be bytes as hex pairs (\"06 00 FF\")"};
    }
    return bytes;
  }
  const json& Array(std::string_view key) const {
    const json& value = Need(key);
    if (!value.is_array()) {
      throw FieldError{Name(key), "must be a list"};
    }
    return value;
  }

 private:
  // Length 3 to 10 allows one to eight digits after the prefix, so the result never exceeds
  // 0xFFFFFFFF before the caller's max check.
  static bool ParseHexWord(const std::string& text, std::uint64_t* number) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X')) {
      return false;
    }
    *number = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
      const int digit = HexDigitValue(text[i]);
      if (digit < 0) {
        return false;
      }
      *number = *number * 16 + static_cast<std::uint64_t>(digit);
    }
    return true;
  }

  const json& object_;
  std::string place_;
};

// Refuses a non-object before a FieldReader looks keys up in it; place names the object itself.
void NeedObject(const json& value, const std::string& place) {
  if (!value.is_object()) {
    throw FieldError{place, "must be an object"};
  }
}

// List interfaces and index 2 give interfaces[2].
std::string Place(const std::string& list, std::size_t index) {
  return list + "[" + std::to_string(index) + "]";
}

RecordedExchange DecodeExchange(const json& object, const std::string& place) {
  NeedObject(object, place);
  FieldReader fields(object, place);
  RecordedExchange exchange;
  exchange.raw = object;
  const std::string direction = fields.Text("direction");
  if (direction != "get" && direction != "set") {
    throw FieldError{fields.Name("direction"), "must be \"get\" or \"set\""};
  }
  exchange.set = direction == "set";
  // The cast loses nothing, since Number already refused anything above 255.
  exchange.reportId = static_cast<std::uint8_t>(fields.Number("report_id", 255));
  exchange.sent = fields.Bytes("sent");
  exchange.answered = fields.Bytes("answered");
  exchange.result = fields.Text("result");
  return exchange;
}

// Accepts the full 32-bit range, which the eight hex digits written by EncodeRead need.
ResultCode DecodeResultCode(const FieldReader& fields) {
  return static_cast<ResultCode>(fields.Number("result", 0xFFFFFFFFu));
}

RecordedRead DecodeRead(const json& object, const std::string& place) {
  NeedObject(object, place);
  FieldReader fields(object, place);
  RecordedRead read;
  read.raw = object;
  read.name = fields.Text("name");
  read.result = DecodeResultCode(fields);
  // value is optional and may be any JSON; a missing one becomes null.
  read.value = fields.Find("value") != nullptr ? *fields.Find("value") : json();
  const json& exchanges = fields.Array("exchanges");
  for (std::size_t i = 0; i < exchanges.size(); ++i) {
    // Each exchange's errors carry its full path, for example
    // interfaces[0].reads[1].exchanges[3].sent.
    read.exchanges.push_back(DecodeExchange(exchanges[i], Place(fields.Name("exchanges"), i)));
  }
  return read;
}

RecordedInterface DecodeInterface(const json& object, const std::string& place) {
  NeedObject(object, place);
  FieldReader fields(object, place);
  RecordedInterface interface;
  interface.raw = object;
  interface.mode = fields.Text("mode");
  // Recording::Interface looks interfaces up by these two mode texts.
  if (interface.mode != "normal" && interface.mode != "update") {
    throw FieldError{fields.Name("mode"), "must be \"normal\" or \"update\""};
  }
  interface.path = fields.Text("path");
  interface.bus = fields.Text("bus");
  interface.vendorId = static_cast<std::uint16_t>(fields.Number("vendor_id", 0xFFFF));
  interface.productId = static_cast<std::uint16_t>(fields.Number("product_id", 0xFFFF));
  interface.versionNumber = static_cast<std::uint16_t>(fields.Number("version_number", 0xFFFF));
  interface.productString = fields.OptionalText("product_string");
  interface.serialString = fields.OptionalText("serial_string");
  interface.reportDescriptor = fields.Bytes("report_descriptor");
  // HexToBytes accepts empty text without error, so an empty descriptor is refused here.
  if (interface.reportDescriptor.empty()) {
    throw FieldError{fields.Name("report_descriptor"), "must not be empty"};
  }
  // collection is capped at 9999 before the cast to int.
  interface.collection = static_cast<int>(fields.Number("collection", 9999));
  interface.usagePage = static_cast<std::uint16_t>(fields.Number("usage_page", 0xFFFF));
  interface.usage = static_cast<std::uint16_t>(fields.Number("usage", 0xFFFF));
  const json& reads = fields.Array("reads");
  for (std::size_t i = 0; i < reads.size(); ++i) {
    interface.reads.push_back(DecodeRead(reads[i], Place(fields.Name("reads"), i)));
  }
  return interface;
}

Recording DecodeDocument(const json& document) {
  NeedObject(document, "(document)");
  FieldReader fields(document, "");
  // format is checked before version, so a document of another kind is named as such and not as a
  // version mismatch.
  if (fields.Text("format") != kRecordingFormat) {
    throw FieldError{"format", "must be \"" + std::string(kRecordingFormat) + "\""};
  }
  // Any version other than kRecordingVersion is refused.
  if (fields.Number("version", 0xFFFFFFFFu) != kRecordingVersion) {
    throw FieldError{"version", "must be " + std::to_string(kRecordingVersion) +
                                    " (a newer program wrote this recording)"};
  }
  Recording recording;
  recording.raw = document;
  recording.tool = fields.Text("tool");
  recording.recordedAt = fields.Text("recorded_at");
  recording.anonymized = fields.Flag("anonymized", false);
  const json& interfaces = fields.Array("interfaces");
  // A recording with no interfaces is refused, just as RecordMonitor never succeeds without one.
  if (interfaces.empty()) {
    throw FieldError{"interfaces", "must hold at least one interface"};
  }
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    recording.interfaces.push_back(DecodeInterface(interfaces[i], Place("interfaces", i)));
  }
  return recording;
}

json OptionalTextJson(const std::optional<std::string>& text) {
  return text ? json(*text) : json();
}

json EncodeExchange(const RecordedExchange& exchange) {
  // Starting from raw keeps fields this program does not write; the known fields are then
  // overwritten, so raw never overrides the decoded values.
  json object = exchange.raw.is_object() ? exchange.raw : json::object();
  object["direction"] = exchange.set ? "set" : "get";
  object["report_id"] = exchange.reportId;
  object["sent"] = BytesToHex(exchange.sent);
  object["answered"] = BytesToHex(exchange.answered);
  object["result"] = exchange.result;
  return object;
}

json EncodeRead(const RecordedRead& read) {
  json object = read.raw.is_object() ? read.raw : json::object();
  object["name"] = read.name;
  // Written as eight-digit hex text, which DecodeResultCode reads back through Number's hex path.
  object["result"] = HexWord(static_cast<std::uint32_t>(read.result), 8);
  object["value"] = read.value;
  json exchanges = json::array();
  for (const RecordedExchange& exchange : read.exchanges) {
    exchanges.push_back(EncodeExchange(exchange));
  }
  object["exchanges"] = std::move(exchanges);
  return object;
}

json EncodeInterface(const RecordedInterface& interface) {
  json object = interface.raw.is_object() ? interface.raw : json::object();
  object["mode"] = interface.mode;
  object["path"] = interface.path;
  object["bus"] = interface.bus;
  object["vendor_id"] = HexWord(interface.vendorId, 4);
  object["product_id"] = HexWord(interface.productId, 4);
  // version_number and collection are written as plain numbers while IDs and usages are hex text;
  // Number accepts both forms on decoding.
  object["version_number"] = interface.versionNumber;
  object["product_string"] = OptionalTextJson(interface.productString);
  object["serial_string"] = OptionalTextJson(interface.serialString);
  object["report_descriptor"] = BytesToHex(interface.reportDescriptor);
  object["collection"] = interface.collection;
  object["usage_page"] = HexWord(interface.usagePage, 4);
  object["usage"] = HexWord(interface.usage, 4);
  json reads = json::array();
  for (const RecordedRead& read : interface.reads) {
    reads.push_back(EncodeRead(read));
  }
  object["reads"] = std::move(reads);
  return object;
}

// Searching resumes after the inserted text, so a to that contains from is not replaced again;
// AnonymizeRecording returns before calling this with an empty serial.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (std::size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// to is copied over each match in place, so the vector keeps its size; AnonymizeRecording passes a
// replacement exactly as long as the serial.
void ReplaceBytes(std::vector<std::uint8_t>* bytes, const std::string& from,
                  const std::string& to) {
  if (from.empty() || bytes->size() < from.size()) {
    return;
  }
  for (std::size_t at = 0; at + from.size() <= bytes->size(); ++at) {
    if (std::equal(from.begin(), from.end(), bytes->begin() + static_cast<std::ptrdiff_t>(at),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; })) {
      std::copy(to.begin(), to.end(), bytes->begin() + static_cast<std::ptrdiff_t>(at));
      // Skips past the match, so overlapping occurrences are not replaced twice.
      at += from.size() - 1;
    }
  }
}

// Every text in a JSON value (keys kept), the serial replaced.
void ReplaceInJson(json* value, const std::string& from, const std::string& to) {
  if (value->is_string()) {
    std::string text = value->get<std::string>();
    ReplaceAll(&text, from, to);
    *value = text;
  } else if (value->is_structured()) {
    // Iterating a structured value visits only its values, which is why object keys stay
    // unchanged.
    for (json& child : *value) {
      ReplaceInJson(&child, from, to);
    }
  }
}

}  // namespace

// First read with that name, or null; the pointer stays valid only while reads is not changed.
const RecordedRead* RecordedInterface::Read(std::string_view readName) const {
  for (const RecordedRead& read : reads) {
    if (read.name == readName) {
      return &read;
    }
  }
  return nullptr;
}

// First interface in the given mode, or null when none was recorded in it.
const RecordedInterface* Recording::Interface(std::string_view mode) const {
  for (const RecordedInterface& interface : interfaces) {
    if (interface.mode == mode) {
      return &interface;
    }
  }
  return nullptr;
}

// Upper-case pairs separated by single spaces: {0x06, 0x00, 0xFF} gives "06 00 FF"; no bytes give
// an empty text.
std::string BytesToHex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (std::uint8_t byte : bytes) {
    if (!text.empty()) {
      text.push_back(' ');
    }
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 0x0F]);
  }
  return text;
}

// Whitespace may stand between pairs but not inside one; an odd digit count or any non-hex
// character fails, and empty or all-space text gives no bytes and succeeds.
bool HexToBytes(std::string_view text, std::vector<std::uint8_t>* bytes) {
  // Cleared first, so a failure leaves only the bytes decoded before the bad pair.
  bytes->clear();
  for (std::size_t i = 0; i < text.size();) {
    if (std::isspace(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    if (i + 1 >= text.size() || HexDigitValue(text[i]) < 0 || HexDigitValue(text[i + 1]) < 0) {
      return false;
    }
    bytes->push_back(
        static_cast<std::uint8_t>(HexDigitValue(text[i]) << 4 | HexDigitValue(text[i + 1])));
    i += 2;
  }
  return true;
}

std::string EncodeRecording(const Recording& recording) {
  json document = recording.raw.is_object() ? recording.raw : json::object();
  document["format"] = kRecordingFormat;
  document["version"] = kRecordingVersion;
  document["tool"] = recording.tool;
  document["recorded_at"] = recording.recordedAt;
  document["anonymized"] = recording.anonymized;
  json interfaces = json::array();
  for (const RecordedInterface& interface : recording.interfaces) {
    interfaces.push_back(EncodeInterface(interface));
  }
  document["interfaces"] = std::move(interfaces);
  // Two-space indent; invalid UTF-8 in texts is replaced instead of throwing, and a final newline
  // ends the file.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

bool DecodeRecording(std::string_view text, Recording* recording, std::string* error) {
  // Parsing without exceptions gives a discarded value for malformed text, checked next.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded()) {
    *error = "not a JSON document";
    return false;
  }
  try {
    *recording = DecodeDocument(document);
  } catch (const FieldError& refused) {
    *error = refused.field + ": " + refused.reason;
    return false;
  }
  return true;
}

void AnonymizeRecording(Recording* recording, const std::string& serial) {
  // The flag is set even when no serial was found.
  recording->anonymized = true;
  if (serial.empty()) {
    return;
  }
  // The replacement has the serial's length, so ReplaceBytes can overwrite in place and
  // descriptors and reports keep their sizes.
  const std::string standIn(serial.size(), kSerialStandIn);
  for (RecordedInterface& interface : recording->interfaces) {
    for (std::optional<std::string>* text : {&interface.productString, &interface.serialString}) {
      if (*text) {
        ReplaceAll(&**text, serial, standIn);
      }
    }
    ReplaceBytes(&interface.reportDescriptor, serial, standIn);
    // raw is replaced too, because encoding starts from it and would otherwise write the serial
    // back through fields it keeps.
    ReplaceInJson(&interface.raw, serial, standIn);
    for (RecordedRead& read : interface.reads) {
      ReplaceInJson(&read.value, serial, standIn);
      ReplaceInJson(&read.raw, serial, standIn);
      for (RecordedExchange& exchange : read.exchanges) {
        ReplaceBytes(&exchange.sent, serial, standIn);
        ReplaceBytes(&exchange.answered, serial, standIn);
        ReplaceInJson(&exchange.raw, serial, standIn);
      }
    }
  }
  // The document's own raw object is cleaned for the same reason, since EncodeRecording starts
  // from it.
  ReplaceInJson(&recording->raw, serial, standIn);
}

}  // namespace lf
