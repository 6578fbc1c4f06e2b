/*
 * Plays the hostile monitor. HostileBus keeps the current appearance: the presentation index, the
 * path number and a generation. Each HostileTransport is stamped with the generation it was opened
 * at and asks the bus for the next script record on every feature transfer. A record that pulls
 * the cable or changes the appearance makes the monitor leave at once, which bumps the generation
 * so every open transport goes stale; the new appearance then comes at once or later on the clock.
 * Attributes and descriptor come from the presentation table and take no record, and every input
 * read times out.
 */
#include "fuzz/hostile_monitor/hostile_bus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fuzz/hostile_monitor/presentations.h"
#include "platform/clock.h"

namespace lf::fuzz {

namespace {

class HostileTransport : public hid::HidTransport {
 public:
  // The index was already checked against the table in Appear, because Open makes a transport only
  // while presentation_ holds a value.
  HostileTransport(HostileBus& bus, std::uint64_t generation, std::uint8_t presentation)
      : bus_(bus), generation_(generation), entry_(Presentations()[presentation]) {}

  hid::TransferResult GetAttributes(hid::HidAttributes* attributes) override {
    *attributes = entry_.attributes;
    return hid::TransferResult::kOk;
  }
  hid::TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override {
    *descriptor = entry_.descriptor;
    return hid::TransferResult::kOk;
  }
  int TopLevelCollection() const override { return 0; }

  hid::TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    *received = 0;
    // A stale generation or an absent monitor gives nullopt and takes no record.
    const std::optional<ExchangeRecord> record = bus_.Exchange(generation_, true);
    if (!record.has_value()) {
      return hid::TransferResult::kNotConnected;
    }
    if (record->answer != Answer::kAnswered) {
      return Result(*record);
    }
    // A reply longer than the buffer is cut to fit; a shorter one leaves the rest of the buffer as
    // it was, and only n is reported as received.
    const std::size_t n = std::min(report.size(), record->reply.size());
    std::copy_n(record->reply.begin(), n, report.begin());
    *received = n;
    return hid::TransferResult::kOk;
  }

  hid::TransferResult SetFeature(std::span<const std::uint8_t>) override {
    const std::optional<ExchangeRecord> record = bus_.Exchange(generation_, false);
    return record.has_value() ? Result(*record) : hid::TransferResult::kNotConnected;
  }

  hid::TransferResult ReadInput(std::span<std::uint8_t>, int, std::size_t* received) override {
    *received = 0;
    return hid::TransferResult::kTimeout;
  }

 private:
  // kAnswered reaches this switch only from SetFeature, because GetFeature handles answered
  // records itself.
  static hid::TransferResult Result(const ExchangeRecord& record) {
    switch (record.answer) {
      case Answer::kAnswered:
        return hid::TransferResult::kOk;
      case Answer::kRefused:
        return hid::TransferResult::kFailed;
      case Answer::kPulled:
        break;
    }
    return hid::TransferResult::kNotConnected;
  }

  HostileBus& bus_;
  std::uint64_t generation_;
  const PresentationEntry& entry_;
};

// A new path number for each fresh appearance makes the host see a different interface path.
std::string PathNumbered(std::uint64_t number) {
  return "/dev/hidraw" + std::to_string(number);
}

}  // namespace

HostileBus::HostileBus(std::span<const std::uint8_t> input, std::uint64_t maxExchanges)
    : script_(input), maxExchanges_(maxExchanges) {
  Appear(script_.First());
}

std::vector<std::string> HostileBus::ListInterfaces() {
  if (!presentation_.has_value()) {
    return {};
  }
  return {PathNumbered(pathNumber_)};
}

std::unique_ptr<hid::HidTransport> HostileBus::Open(const std::string& path) {
  if (!presentation_.has_value() || path != PathNumbered(pathNumber_)) {
    return nullptr;
  }
  return std::make_unique<HostileTransport>(*this, generation_, *presentation_);
}

void HostileBus::SetEventHandler(EventHandler) {}

std::optional<ExchangeRecord> HostileBus::Exchange(std::uint64_t generation, bool reading) {
  if (!presentation_.has_value() || generation != generation_) {
    return std::nullopt;
  }
  // Only transfers on the current connection are counted, since stale ones have already returned.
  if (++exchanges_ > maxExchanges_) {
    std::fprintf(stderr, "hostile monitor: the host started more than %llu exchanges\n",
                 static_cast<unsigned long long>(maxExchanges_));
    std::abort();
  }
  ExchangeRecord record = script_.Next(reading);
  // Applied before returning, so after a change the transport that asked is already stale and its
  // next transfer fails.
  Apply(record);
  return record;
}

void HostileBus::UserAction() {
  // This takes a record even when it holds no change, and its answer is ignored.
  const ExchangeRecord record = script_.Next(false);
  if (record.changes) {
    Apply(record);
  }
}

void HostileBus::Apply(const ExchangeRecord& record) {
  // A pulled cable with no change leaves the monitor away; only the change of a later UserAction
  // record can bring it back.
  if (record.answer == Answer::kPulled || record.changes) {
    Leave();
  }
  if (!record.changes) {
    return;
  }
  const Appearance next = record.change.next;
  if (record.change.delayMs == 0) {
    Appear(next);
    return;
  }
  // alive_ dies with the bus, so a scheduled appearance that fires after the bus is destroyed does
  // nothing.
  std::weak_ptr<bool> alive = alive_;
  ScheduleAfterMs(record.change.delayMs, [this, alive, next] {
    if (!alive.expired()) {
      Appear(next);
    }
  });
}

void HostileBus::Appear(const Appearance& appearance) {
  // An appearance past the end of the table still bumps the generation, so earlier transports go
  // stale even though nothing appears.
  ++generation_;
  if (appearance.presentation >= Presentations().size()) {
    presentation_.reset();
    return;
  }
  presentation_ = appearance.presentation;
  // With samePath the path number stays, so the monitor comes back at the same path, yet handles
  // from before fail on the new generation.
  if (!appearance.samePath) {
    ++pathNumber_;
  }
}

void HostileBus::Leave() {
  ++generation_;
  presentation_.reset();
}

}  // namespace lf::fuzz
