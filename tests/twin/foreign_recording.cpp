/*
 * Builds, in memory, a recording of a monitor whose report descriptors differ from the emulated
 * monitor's. ForeignDescriptor turns a list of ForeignControl entries into descriptor bytes, the
 * two control lists give the normal and loader layouts, and ForeignRecording wraps those
 * descriptors with fixed identity and read values. Callers may pass trimmed lists, so a test can
 * drop one usage and see the twin refuse it.
 */
#include "tests/twin/foreign_recording.h"

namespace lf::testing {
namespace {

// Appends one descriptor item: the prefix byte, then the low `size` bytes of value, least
// significant first. For example, 0xFF00 with size 2 gives 0x00 then 0xFF after the prefix.
void Put(std::vector<std::uint8_t>& out, std::uint8_t prefix, std::uint32_t value, int size) {
  out.push_back(prefix);
  for (int i = 0; i < size; ++i) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
}

RecordedRead Read(const char* name, nlohmann::ordered_json value) {
  RecordedRead read;
  read.name = name;
  read.value = std::move(value);
  return read;
}

}  // namespace

std::vector<std::uint8_t> ForeignDescriptor(const std::vector<ForeignControl>& controls) {
  std::vector<std::uint8_t> d;
  Put(d, 0x06, 0xFF00, 2);  // usage page
  Put(d, 0x09, 0x01, 1);    // usage
  Put(d, 0xA1, 0x01, 1);    // application collection
  // Each control gets its own report: its page, report ID and usage, a range from 0 to the largest
  // value its width holds, then its width, count and a feature item.
  for (const ForeignControl& c : controls) {
    Put(d, 0x06, c.page, 2);
    Put(d, 0x85, c.reportId, 1);
    Put(d, 0x09, c.usage, 1);
    Put(d, 0x15, 0, 1);  // logical minimum 0
    // For widths under 32 the maximum is 2^bits − 1, so 8 bits give 255 and 16 give 65535. At 32
    // the shift would be undefined for a 32-bit unsigned, so the largest signed 32-bit value is
    // written.
    Put(d, 0x27, c.bits >= 32 ? 0x7FFFFFFFu : (1u << c.bits) - 1, 4);
    Put(d, 0x75, c.bits, 1);
    Put(d, 0x96, c.count, 2);
    Put(d, 0xB1, 0x02, 1);  // feature: data, variable, absolute
  }
  // Closes the collection opened before the loop; the twin test drops this last byte to get a
  // descriptor that is refused.
  d.push_back(0xC0);
  return d;
}

std::vector<ForeignControl> ForeignNormalControls() {
  return {
      {0xFF02, 0xF9, 0x71, 32, 1},  // update-mode request
      {0xFF00, 0x35, 0x52, 8, 40},  // identity, 40 bytes
      {0xFF01, 0xC0, 0x53, 16, 1},  // status
      {0xFF00, 0xB8, 0x60, 8, 1},   // setting B8
      {0xFF00, 0x0F, 0x61, 8, 1},   // identify mark
      {0xFF01, 0x54, 0x62, 8, 1},   // settings 54, 53, 45
      {0xFF01, 0x53, 0x63, 8, 1},   {0xFF01, 0x45, 0x64, 8, 1},
      {0xFF02, 0xC4, 0x20, 8, 128},  // block window
      {0xFF02, 0xC2, 0x21, 8, 10},   // block header
      {0xFF02, 0xC3, 0x22, 8, 16},   // block information
      {0xFF02, 0x37, 0x23, 16, 1},   // block mode finish
      {0xFF03, 0x01, 0x30, 8, 1},    // handshake
      {0xFF03, 0x22, 0x31, 8, 64},   // settings array
  };
}

std::vector<ForeignControl> ForeignLoaderControls() {
  return {
      {0xFF00, 0x35, 0x10, 8, 40},  {0xFF01, 0xC0, 0x11, 16, 1}, {0xFF02, 0xF8, 0x12, 8, 1},
      {0xFF02, 0xFA, 0x13, 8, 1},   {0xFF02, 0xF0, 0x14, 8, 1},  {0xFF02, 0xF1, 0x15, 8, 4},
      {0xFF02, 0xF2, 0x16, 8, 512}, {0xFF02, 0xF6, 0x17, 8, 1},  {0xFF02, 0xF5, 0x18, 16, 1},
      {0xFF02, 0xF7, 0x19, 16, 1},  {0xFF02, 0xF3, 0x1A, 8, 1},  {0xFF02, 0xF4, 0x1B, 8, 1},
  };
}

Recording ForeignRecording(const std::vector<ForeignControl>& normal,
                           const std::vector<ForeignControl>& loader) {
  Recording recording;
  recording.tool = "lumaflash-hid test";
  recording.recordedAt = "2026-12-14T00:00:00Z";
  RecordedInterface normalInterface;
  normalInterface.mode = "normal";
  normalInterface.path = "/dev/hidraw7";
  normalInterface.vendorId = 0x1D50;
  normalInterface.productId = 2;
  normalInterface.versionNumber = 0x0105;
  normalInterface.reportDescriptor = ForeignDescriptor(normal);
  normalInterface.usagePage = 0xFF00;
  normalInterface.usage = 1;
  normalInterface.reads = {
      Read("identity", {{"serial", "FR000042"}, {"model", "KT304A"}}),
      Read("version_ab", {{"a", 10002}, {"b", 10001}}),
      Read("version_c", 10003),
      Read("setting_b8", 0),
      Read("setting_54", 1),
      Read("setting_53", 1),
      Read("setting_45", 1),
      Read("setting_22", 1),
      Read("block_info", {{"block_size", 512}, {"max_blocks", 1024}}),
  };
  recording.interfaces.push_back(normalInterface);
  if (!loader.empty()) {
    // The update interface keeps the normal one's path, vendor, version number and top-level
    // usage. It takes its own mode, product ID and descriptor, and holds no reads.
    RecordedInterface update = normalInterface;
    update.mode = "update";
    update.productId = 6;
    update.reportDescriptor = ForeignDescriptor(loader);
    update.reads.clear();
    recording.interfaces.push_back(update);
  }
  return recording;
}

}  // namespace lf::testing
