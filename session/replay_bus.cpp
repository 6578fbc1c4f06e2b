/*
 * Plays one logged run back as a HID bus. ReplayBus serves listings and openings itself and hands
 * out ReplayTransport objects, whose feature gets and sets all come back to ReplayBus::Exchange.
 * Every request, of any kind, goes through Next and must match the step at next_, in order. The
 * first request that differs, or one past the end of the log, is stored once in difference_. After
 * that, Next returns null, so callers get an empty list, a null transport or kNotConnected. One
 * mutex guards the position and the counters for every transport.
 */
#include "session/replay_bus.h"

#include <algorithm>
#include <cstdio>

#include "session/hex_text.h"

namespace lf {

namespace {

// Attributes, descriptor and collection come from the logged opening without using up a step; only
// feature reports go through the bus, which must outlive the transport.
class ReplayTransport : public hid::HidTransport {
 public:
  ReplayTransport(ReplayBus& bus, hid::OpenedInterface opened)
      : bus_(bus), opened_(std::move(opened)) {}

  hid::TransferResult GetAttributes(hid::HidAttributes* attributes) override {
    *attributes = opened_.attributes;
    return hid::TransferResult::kOk;
  }
  hid::TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override {
    *descriptor = opened_.descriptor;
    return hid::TransferResult::kOk;
  }
  int TopLevelCollection() const override { return opened_.collection; }

  hid::TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    // A get is matched by its first byte and buffer size; an empty buffer is asked as report 0.
    hid::FeatureExchange asked = Asked(false, report.empty() ? 0 : report[0], report.size());
    std::vector<std::uint8_t> answer;
    const hid::TransferResult result = bus_.Exchange(asked, &answer);
    // The logged answer is cut to the caller's buffer: 70 logged bytes into a 65-byte buffer gives
    // received 65. After a difference the answer is empty, so received is 0.
    const std::size_t n = std::min(answer.size(), report.size());
    std::copy_n(answer.begin(), n, report.begin());
    *received = n;
    return result;
  }

  hid::TransferResult SetFeature(std::span<const std::uint8_t> report) override {
    hid::FeatureExchange asked = Asked(true, report.empty() ? 0 : report[0], report.size());
    // Only a set carries its bytes, because only a set's bytes are compared.
    asked.data.assign(report.begin(), report.end());
    std::vector<std::uint8_t> ignored;
    return bus_.Exchange(asked, &ignored);
  }

  // Input reports are never replayed: every read times out at once with nothing received.
  hid::TransferResult ReadInput(std::span<std::uint8_t>, int, std::size_t* received) override {
    *received = 0;
    return hid::TransferResult::kTimeout;
  }

 private:
  hid::FeatureExchange Asked(bool set, std::uint8_t reportId, std::size_t length) const {
    hid::FeatureExchange asked;
    asked.handle = opened_.handle;
    asked.set = set;
    asked.reportId = reportId;
    asked.length = length;
    return asked;
  }

  ReplayBus& bus_;
  hid::OpenedInterface opened_;
};

// A get of report 5 on handle 2 reads "get report 0x05 on interface 2".
std::string ReportName(const hid::FeatureExchange& exchange) {
  char text[64];
  std::snprintf(text, sizeof text, "%s report 0x%02x on interface %d", exchange.set ? "set" : "get",
                exchange.reportId, exchange.handle);
  return text;
}

}  // namespace

std::string DescribeExchange(const hid::FeatureExchange& exchange) {
  if (exchange.set) {
    return ReportName(exchange) + ": " + ToHex(exchange.data);
  }
  return ReportName(exchange) + ", " + std::to_string(exchange.length) + "-byte buffer";
}

std::string DescribeStep(const LoggedStep& step) {
  switch (step.kind) {
    case LoggedStep::Kind::kList:
      return "list the interfaces";
    case LoggedStep::Kind::kOpen:
      return "open " + step.interface.path;
    case LoggedStep::Kind::kGet:
    case LoggedStep::Kind::kSet:
      return DescribeExchange(step.exchange);
  }
  return {};
}

// Next never advances; callers advance next_ only after the step matched, so a step that differs
// stays where it is.
const LoggedStep* ReplayBus::Next(const std::string& asked) {
  if (difference_) {
    return nullptr;
  }
  if (next_ >= run_.steps.size()) {
    difference_ = ReplayDifference{exchanges_ + 1, 0, lastPhase_, "the end of the log", asked};
    return nullptr;
  }
  return &run_.steps[next_];
}

void ReplayBus::Differ(const LoggedStep* logged, const std::string& asked) {
  // A listing or opening has no exchange number or phase of its own, so the difference gives the
  // next exchange number and the last phase replayed.
  const bool exchange =
      logged->kind == LoggedStep::Kind::kGet || logged->kind == LoggedStep::Kind::kSet;
  difference_ =
      ReplayDifference{exchange ? logged->number : exchanges_ + 1, logged->line,
                       exchange ? logged->phase : lastPhase_, DescribeStep(*logged), asked};
}

std::vector<std::string> ReplayBus::ListInterfaces() {
  std::lock_guard lock(mutex_);
  const LoggedStep* step = Next("list the interfaces");
  if (step == nullptr) {
    return {};
  }
  if (step->kind != LoggedStep::Kind::kList) {
    Differ(step, "list the interfaces");
    return {};
  }
  ++next_;
  return step->paths;
}

std::unique_ptr<hid::HidTransport> ReplayBus::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  const LoggedStep* step = Next("open " + path);
  if (step == nullptr) {
    return nullptr;
  }
  if (step->kind != LoggedStep::Kind::kOpen || step->interface.path != path) {
    Differ(step, "open " + path);
    return nullptr;
  }
  ++next_;
  // A logged failed opening is used up but still gives null, as the opening did when it was
  // logged.
  if (!step->opened) {
    return nullptr;
  }
  return std::make_unique<ReplayTransport>(*this, step->interface);
}

hid::TransferResult ReplayBus::Exchange(const hid::FeatureExchange& asked,
                                        std::vector<std::uint8_t>* answer) {
  std::lock_guard lock(mutex_);
  const std::string described = DescribeExchange(asked);
  const LoggedStep* step = Next(described);
  if (step == nullptr) {
    return hid::TransferResult::kNotConnected;
  }
  const hid::FeatureExchange& logged = step->exchange;
  const bool kindMatches =
      step->kind == (asked.set ? LoggedStep::Kind::kSet : LoggedStep::Kind::kGet);
  // Kind, handle, report ID and length must all match; a set must also match its bytes, while a
  // get's buffer contents are not compared.
  if (!kindMatches || logged.handle != asked.handle || logged.reportId != asked.reportId ||
      logged.length != asked.length || (asked.set && logged.data != asked.data)) {
    Differ(step, described);
    return hid::TransferResult::kNotConnected;
  }
  ++next_;
  // Only feature exchanges are counted; listings and openings are not.
  ++exchanges_;
  lastPhase_ = step->phase;
  if (!asked.set) {
    *answer = logged.data;
  }
  // A logged failure comes back as it was, so the layers above meet the same errors in the same
  // places.
  return logged.result;
}

void ReplayBus::ExpectEnd() {
  std::lock_guard lock(mutex_);
  // The first leftover step becomes the difference, unless an earlier one was already kept.
  if (!difference_ && next_ < run_.steps.size()) {
    Differ(&run_.steps[next_], "nothing more (the update had ended)");
  }
}

std::optional<ReplayDifference> ReplayBus::Difference() {
  std::lock_guard lock(mutex_);
  return difference_;
}

std::uint64_t ReplayBus::Exchanges() {
  std::lock_guard lock(mutex_);
  return exchanges_;
}

}  // namespace lf
