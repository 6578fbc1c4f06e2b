/*
 * Converts a MonitorState to a flat little-endian byte format and back. The layout is an 8-byte
 * magic, three 16-bit factory words, a mode byte, six 32-bit settings and the 64-byte array22,
 * then the block flash and both loader flashes as length-prefixed blocks. Writer appends fields
 * and Reader consumes them in the same order, so the encode and decode sequences must change
 * together. Decoding fills a local copy and hands it over only when every check passes.
 */
#include "sim/monitor_state.h"

#include <algorithm>
#include <string_view>

#include "base/byte_order.h"

namespace lf::sim {

namespace {

constexpr std::string_view kMagic = "LFSIMST1";

class Writer {
 public:
  void Bytes(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  void U8(std::uint8_t value) { out_.push_back(value); }
  void U16(std::uint16_t value) {
    std::uint8_t b[2];
    StoreLe16(b, value);
    Bytes(b);
  }
  void U32(std::uint32_t value) {
    std::uint8_t b[4];
    StoreLe32(b, value);
    Bytes(b);
  }
  // A 32-bit length goes first, so Reader::Block knows how many bytes to take.
  void Block(std::span<const std::uint8_t> bytes) {
    U32(static_cast<std::uint32_t>(bytes.size()));
    Bytes(bytes);
  }
  std::vector<std::uint8_t> Take() { return std::move(out_); }

 private:
  std::vector<std::uint8_t> out_;
};

// Reads fields in order; once a read runs past the end every later read fails too.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool Take(std::size_t n, std::span<const std::uint8_t>* out) {
    // Written as a subtraction, so a huge n cannot overflow; at_ never passes in_.size().
    if (!ok_ || in_.size() - at_ < n) {
      ok_ = false;
      return false;
    }
    *out = in_.subspan(at_, n);
    at_ += n;
    return true;
  }
  std::uint8_t U8() {
    std::span<const std::uint8_t> b;
    // A failed read yields 0 and marks the reader failed.
    return Take(1, &b) ? b[0] : 0;
  }
  std::uint16_t U16() {
    std::span<const std::uint8_t> b;
    return Take(2, &b) ? LoadLe16(b.data()) : 0;
  }
  std::uint32_t U32() {
    std::span<const std::uint8_t> b;
    return Take(4, &b) ? LoadLe32(b.data()) : 0;
  }
  std::vector<std::uint8_t> Block() {
    // A length past the remaining input fails before any vector of that size is built, and an
    // empty vector is returned.
    const std::uint32_t n = U32();
    std::span<const std::uint8_t> b;
    return Take(n, &b) ? std::vector<std::uint8_t>(b.begin(), b.end())
                       : std::vector<std::uint8_t>();
  }
  bool ok() const { return ok_; }
  bool AtEnd() const { return at_ == in_.size(); }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

// Trailing 0xFF bytes are dropped and inner ones kept: {1, 0xFF, 2, 0xFF, 0xFF} gives {1, 0xFF,
// 2}. All-0xFF or empty input gives an empty vector.
std::vector<std::uint8_t> WithoutErasedTail(std::span<const std::uint8_t> flash) {
  auto end = flash.end();
  while (end != flash.begin() && *(end - 1) == 0xFF) {
    --end;
  }
  return std::vector<std::uint8_t>(flash.begin(), end);
}

std::vector<std::uint8_t> EncodeMonitorState(const MonitorState& state) {
  Writer w;
  w.Bytes(std::span(reinterpret_cast<const std::uint8_t*>(kMagic.data()), kMagic.size()));
  w.U16(state.factoryVersion.a);
  w.U16(state.factoryVersion.b);
  w.U16(state.factoryVersion.c);
  // One byte: 1 for update mode, 0 otherwise.
  w.U8(state.mode == MonitorMode::kUpdate ? 1 : 0);
  const MonitorSettings& s = state.settings;
  for (std::uint32_t value : {s.b8, s.s54, s.s53, s.s45, s.a4, s.word09}) {
    w.U32(value);
  }
  w.Bytes(s.array22);
  w.Block(state.blockFlash);
  w.Block(state.loaderFlash[0]);
  w.Block(state.loaderFlash[1]);
  return w.Take();
}

bool DecodeMonitorState(std::span<const std::uint8_t> bytes, MonitorState* state,
                        std::string* error) {
  Reader r(bytes);
  std::span<const std::uint8_t> magic;
  if (!r.Take(kMagic.size(), &magic) || !std::equal(magic.begin(), magic.end(), kMagic.begin())) {
    *error = "not an emulated monitor's state";
    return false;
  }
  MonitorState decoded;
  decoded.factoryVersion.a = r.U16();
  decoded.factoryVersion.b = r.U16();
  decoded.factoryVersion.c = r.U16();
  const std::uint8_t mode = r.U8();
  MonitorSettings& s = decoded.settings;
  for (std::uint32_t* value : {&s.b8, &s.s54, &s.s53, &s.s45, &s.a4, &s.word09}) {
    *value = r.U32();
  }
  std::span<const std::uint8_t> array22;
  // On short input the array stays zeroed; the failure is reported below through ok().
  if (r.Take(s.array22.size(), &array22)) {
    std::copy(array22.begin(), array22.end(), s.array22.begin());
  }
  decoded.blockFlash = r.Block();
  decoded.loaderFlash[0] = r.Block();
  decoded.loaderFlash[1] = r.Block();
  // A single check covers every field, because once a read fails every later read fails too.
  if (!r.ok()) {
    *error = "the state is cut short";
    return false;
  }
  if (!r.AtEnd()) {
    *error = "the state has bytes past its end";
    return false;
  }
  // The mode is checked only after the length checks, so truncated input is reported as cut short
  // first.
  if (mode > 1) {
    *error = "the state names an unknown mode";
    return false;
  }
  decoded.mode = mode == 1 ? MonitorMode::kUpdate : MonitorMode::kNormal;
  *state = std::move(decoded);
  return true;
}

}  // namespace lf::sim
