// The recording document: written and read back unchanged, unknown fields kept, a damaged
// field refused by its name.
#include "session/recording.h"

#include <gtest/gtest.h>

namespace lf {
namespace {

using nlohmann::json;

// This is the smallest complete document: one interface with one read holding one exchange. Each
// test edits a parsed copy of its encoding.
Recording SmallRecording() {
  Recording recording;
  recording.tool = "lumaflash-hid 1.0";
  recording.recordedAt = "2026-12-14T01:00:00Z";
  RecordedInterface interface;
  interface.mode = "normal";
  interface.path = "/dev/hidraw3";
  interface.vendorId = 0x1C10;
  interface.productId = 2;
  interface.versionNumber = 256;
  interface.productString = "KT304A";
  interface.serialString = "20260001";
  // The descriptor is encoded as space-separated uppercase hex pairs, as the first test checks.
  interface.reportDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0xC0};
  interface.usagePage = 0xFF00;
  interface.usage = 1;
  RecordedRead read;
  read.name = "identity";
  read.value = {{"serial", "20260001"}, {"model", "KT304A"}};
  // The answer is the report ID followed by the eight serial characters, nine bytes in all, which
  // the round-trip test counts.
  read.exchanges.push_back({false, 1, {1}, {1, '2', '0', '2', '6', '0', '0', '0', '1'}, "ok", {}});
  interface.reads.push_back(read);
  recording.interfaces.push_back(interface);
  return recording;
}

// The document is parsed into json so that tests can change single fields by path before decoding
// it again.
json Document() {
  return json::parse(EncodeRecording(SmallRecording()));
}

// The helper uses EXPECT rather than ASSERT because it returns a value. A failed decode still
// returns the default-constructed recording.
Recording DecodeOrFail(const std::string& text) {
  Recording recording;
  std::string error;
  EXPECT_TRUE(DecodeRecording(text, &recording, &error)) << error;
  return recording;
}

TEST(RecordingTest, ReadsBackWhatItWroteAndKeepsUnknownFields) {
  json document = Document();
  EXPECT_EQ(document["format"], "lumaflash-recording");
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["interfaces"][0]["report_descriptor"], "06 00 FF 09 01 A1 01 C0");
  // One unknown field is added at the top level and one deep inside an exchange. The re-encoding
  // below must reproduce both exactly.
  document["comment"] = "seen on the second monitor";
  document["interfaces"][0]["reads"][0]["exchanges"][0]["note"] = {{"slow", true}};

  const Recording recording = DecodeOrFail(document.dump());
  EXPECT_EQ(recording.interfaces[0].vendorId, 0x1C10);
  EXPECT_EQ(recording.interfaces[0].Read("identity")->exchanges[0].answered.size(), 9u);
  // The encodings are compared as parsed json, so whitespace and object key order do not matter,
  // but every value does.
  EXPECT_EQ(json::parse(EncodeRecording(recording)), document);
}

TEST(RecordingTest, TakesHandEditedNumbersAndHex) {
  json document = Document();
  document["interfaces"][0]["vendor_id"] = 7184;  // a plain number instead of "0x1C10"
  // The decoder accepts lowercase hex, pairs written without a space between them, and line
  // breaks. The bytes must still equal the original eight.
  document["interfaces"][0]["report_descriptor"] = "06 00ff\n09 01 a1 01 c0";
  const Recording recording = DecodeOrFail(document.dump());
  EXPECT_EQ(recording.interfaces[0].vendorId, 0x1C10);
  EXPECT_EQ(recording.interfaces[0].reportDescriptor,
            SmallRecording().interfaces[0].reportDescriptor);
}

TEST(RecordingTest, RefusesADamagedFieldByItsName) {
  struct Case {
    const char* pointer;  // the field changed (JSON pointer)
    json value;
    const char* named;  // the start of the error
  };
  // Each case breaks one field: an unknown format, version or mode; a wrong type; values out of
  // range (vendor ID beyond 16 bits, a negative product ID, report ID 256); an odd or empty hex
  // string; or a non-hex digit.
  const Case cases[] = {
      {"/format", "other", "format:"},
      {"/version", 2, "version:"},
      {"/tool", 5, "tool:"},
      {"/interfaces", json::array(), "interfaces:"},
      {"/interfaces/0/mode", "loader", "interfaces[0].mode:"},
      {"/interfaces/0/vendor_id", "0x10000", "interfaces[0].vendor_id:"},
      {"/interfaces/0/product_id", -1, "interfaces[0].product_id:"},
      {"/interfaces/0/report_descriptor", "06 0", "interfaces[0].report_descriptor:"},
      {"/interfaces/0/report_descriptor", "", "interfaces[0].report_descriptor:"},
      {"/interfaces/0/serial_string", 12, "interfaces[0].serial_string:"},
      {"/interfaces/0/reads/0/result", "bad", "interfaces[0].reads[0].result:"},
      {"/interfaces/0/reads/0/exchanges/0/direction", "put",
       "interfaces[0].reads[0].exchanges[0].direction:"},
      {"/interfaces/0/reads/0/exchanges/0/answered", "0G",
       "interfaces[0].reads[0].exchanges[0].answered:"},
      {"/interfaces/0/reads/0/exchanges/0/report_id", 256,
       "interfaces[0].reads[0].exchanges[0].report_id:"},
  };
  for (const Case& c : cases) {
    json document = Document();
    // Assigning through a json_pointer replaces the value at that path, leaving the rest of the
    // document as encoded.
    document[json::json_pointer(c.pointer)] = c.value;
    Recording recording;
    std::string error;
    EXPECT_FALSE(DecodeRecording(document.dump(), &recording, &error)) << c.pointer;
    // rfind with position 0 is a starts-with test. The error must begin with the dotted field path
    // and a colon.
    EXPECT_EQ(error.rfind(c.named, 0), 0u) << c.pointer << ": " << error;
  }
  json missing = Document();
  missing["interfaces"][0].erase("reads");
  Recording recording;
  std::string error;
  EXPECT_FALSE(DecodeRecording(missing.dump(), &recording, &error));
  // A required field that is absent gets the exact message "missing" after its path.
  EXPECT_EQ(error, "interfaces[0].reads: missing");
  // Truncated JSON and a top level that is not an object must both be refused.
  EXPECT_FALSE(DecodeRecording("{\"format\": ", &recording, &error));
  EXPECT_FALSE(DecodeRecording("[1, 2]", &recording, &error));
}

TEST(RecordingTest, AnonymizingReplacesTheSerialInTextsBytesAndUnknownFields) {
  json document = Document();
  // The serial is planted in an unknown field, so anonymizing must reach kept unknown text too.
  document["interfaces"][0]["note"] = "serial 20260001 on the label";
  Recording recording = DecodeOrFail(document.dump());
  AnonymizeRecording(&recording, "20260001");
  const std::string text = EncodeRecording(recording);
  EXPECT_EQ(text.find("20260001"), std::string::npos);
  // These are the serial's ASCII digits in hex, 0x32 for '2' and 0x30 for '0'. In the exchanges
  // they become 0x58, the code for 'X'.
  EXPECT_EQ(text.find("32 30 32 36 30 30 30 31"), std::string::npos);
  EXPECT_NE(text.find("58 58 58 58 58 58 58 58"), std::string::npos);
  EXPECT_NE(text.find("serial XXXXXXXX on the label"), std::string::npos);
  EXPECT_EQ(json::parse(text)["anonymized"], true);
}

}  // namespace
}  // namespace lf
