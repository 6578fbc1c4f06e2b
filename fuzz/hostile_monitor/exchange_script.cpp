/*
 * Reads and writes the hostile monitor's script bytes. ExchangeScript walks the input with a
 * cursor and hands out one record per transfer, while ScriptWriter produces the same byte layout
 * from records. A read past the end yields a zero byte, so a record cut short decodes with zeros
 * in its missing fields. First resets the cursor to byte 0, so it must come before any Next.
 */
#include "fuzz/hostile_monitor/exchange_script.h"

#include <algorithm>

namespace lf::fuzz {

namespace {

constexpr std::uint8_t kChangeBit = 0x04;
constexpr std::uint8_t kSamePathBit = 0x80;
constexpr std::int64_t kDelayUnitMs = 10;

}  // namespace

Appearance DecodeAppearance(std::uint8_t byte) {
  // Bit 7 is the same-path flag and bits 0-6 the presentation index; for example 0x83 gives entry
  // 3 on the old path.
  return {static_cast<std::uint8_t>(byte & ~kSamePathBit), (byte & kSamePathBit) != 0};
}

std::uint8_t EncodeAppearance(const Appearance& appearance) {
  return static_cast<std::uint8_t>((appearance.presentation & ~kSamePathBit) |
                                   (appearance.samePath ? kSamePathBit : 0));
}

std::uint8_t ExchangeScript::Byte() {
  return at_ < input_.size() ? input_[at_++] : 0;
}

Appearance ExchangeScript::First() {
  at_ = 0;
  return DecodeAppearance(Byte());
}

ExchangeRecord ExchangeScript::Next(bool reading) {
  ExchangeRecord record;
  if (at_ >= input_.size()) {
    return record;  // refused, no change
  }
  const std::uint8_t op = Byte();
  switch (op & 0x03) {
    case 1:
      record.answer = Answer::kRefused;
      break;
    case 2:
      record.answer = Answer::kPulled;
      break;
    default:
      record.answer = Answer::kAnswered;
      break;
  }
  if (reading && record.answer == Answer::kAnswered) {
    // The length is capped at the bytes left, so a length byte of 200 with 5 bytes remaining gives
    // a 5-byte reply.
    const std::size_t length = std::min<std::size_t>(Byte(), input_.size() - at_);
    record.reply.assign(input_.begin() + static_cast<std::ptrdiff_t>(at_),
                        input_.begin() + static_cast<std::ptrdiff_t>(at_ + length));
    at_ += length;
  }
  if ((op & kChangeBit) != 0) {
    record.changes = true;
    const std::uint16_t low = Byte();
    const std::uint16_t high = Byte();
    // For example low 0x2C and high 0x01 give 300 units, which is 3000 ms.
    record.change.delayMs = static_cast<std::int64_t>(low | (high << 8)) * kDelayUnitMs;
    record.change.next = DecodeAppearance(Byte());
  }
  return record;
}

void ScriptWriter::SetFirst(const Appearance& appearance) {
  first_ = appearance;
}

void ScriptWriter::Add(bool reading, const ExchangeRecord& record) {
  entries_.push_back({reading, record});
}

void ScriptWriter::ChangeAfterLast(const AppearanceChange& change) {
  if (entries_.empty()) {
    first_ = change.next;
    return;
  }
  entries_.back().record.changes = true;
  entries_.back().record.change = change;
}

std::vector<std::uint8_t> ScriptWriter::Bytes() const {
  std::vector<std::uint8_t> bytes{EncodeAppearance(first_)};
  for (const Entry& entry : entries_) {
    const ExchangeRecord& record = entry.record;
    // The enum values equal the op codes 0-2, so the answer goes straight into bits 0-1.
    std::uint8_t op = static_cast<std::uint8_t>(record.answer);
    if (record.changes) {
      op |= kChangeBit;
    }
    bytes.push_back(op);
    if (entry.reading && record.answer == Answer::kAnswered) {
      // Only the first 255 reply bytes are written, since the length takes one byte.
      const std::size_t length = std::min<std::size_t>(record.reply.size(), 255);
      bytes.push_back(static_cast<std::uint8_t>(length));
      bytes.insert(bytes.end(), record.reply.begin(),
                   record.reply.begin() + static_cast<std::ptrdiff_t>(length));
    }
    if (record.changes) {
      // Delays are rounded down to whole 10 ms units and clamped to 16 bits; for example 25 ms is
      // written as 2 units and read back as 20 ms.
      const std::int64_t units =
          std::clamp<std::int64_t>(record.change.delayMs / kDelayUnitMs, 0, 0xFFFF);
      bytes.push_back(static_cast<std::uint8_t>(units & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(units >> 8));
      bytes.push_back(EncodeAppearance(record.change.next));
    }
  }
  return bytes;
}

}  // namespace lf::fuzz
