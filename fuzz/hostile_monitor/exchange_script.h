// The hostile monitor's script: the fuzz input read as the monitor's answer to every
// exchange the host starts, in order. Byte 0 is the appearance the monitor starts with;
// then each feature transfer takes one record:
//
//   op        bits 0-1: 0 or 3 answered, 1 refused, 2 cable pulled; bit 2: an appearance
//             change follows
//   length    (an answered GetFeature only) n, then n answer bytes, report ID byte first
//   change    (bit 2 only) delay in 10 ms units (16 bits, little-endian) and the appearance
//             byte that comes after it
//
// An appearance byte names an entry of the presentation table in bits 0-6 (a number past
// its end: nothing comes back); bit 7 keeps the old path instead of taking a new one. After
// the last record every transfer is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lf::fuzz {

enum class Answer : std::uint8_t { kAnswered = 0, kRefused = 1, kPulled = 2 };

struct Appearance {
  std::uint8_t presentation = 0;  // index into the presentation table
  bool samePath = false;
};

struct AppearanceChange {
  std::int64_t delayMs = 0;
  Appearance next;
};

struct ExchangeRecord {
  Answer answer = Answer::kRefused;
  std::vector<std::uint8_t> reply;  // a GetFeature's answer, report ID byte first
  bool changes = false;
  AppearanceChange change;
};

class ExchangeScript {
 public:
  explicit ExchangeScript(std::span<const std::uint8_t> input) : input_(input) {}

  Appearance First();
  // The next record; `reading` tells whether the host asks for a report (GetFeature).
  ExchangeRecord Next(bool reading);

 private:
  std::uint8_t Byte();

  std::span<const std::uint8_t> input_;
  std::size_t at_ = 0;
};

Appearance DecodeAppearance(std::uint8_t byte);
std::uint8_t EncodeAppearance(const Appearance& appearance);

// Builds a script record by record, the inverse of ExchangeScript.
class ScriptWriter {
 public:
  void SetFirst(const Appearance& appearance);
  void Add(bool reading, const ExchangeRecord& record);
  // Attaches a change to the last record written (to the first appearance when there is
  // none).
  void ChangeAfterLast(const AppearanceChange& change);
  std::vector<std::uint8_t> Bytes() const;

 private:
  struct Entry {
    bool reading;
    ExchangeRecord record;
  };
  Appearance first_;
  std::vector<Entry> entries_;
};

}  // namespace lf::fuzz
