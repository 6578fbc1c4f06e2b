/*
 * Wraps a HidBus so that each transport it opens is a ReadOnlyTransport around the inner one.
 * Attributes, descriptor, strings, collection and input reads pass straight through, while every
 * feature get and set is logged into the shared vector with its bytes and result text. A set
 * reaches the monitor only when IsReadSelection accepts it against the header report ID. That ID
 * is found once per transport, at construction, in the interface's descriptor. Any other set is
 * logged as refused and reported as failed.
 */
#include "session/read_only_bus.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/hid/descriptor_parser.h"

namespace lf {
namespace {

constexpr std::uint16_t kPageChannel = 0xFF02;
constexpr std::uint16_t kBlockHeader = 0xC2;

// The headers that select a record to read: the version record (any sub-record) and
// firmware block 0, whose block information tells the channel's capacity.
bool IsReadHeader(std::span<const std::uint8_t> data) {
  constexpr std::array<std::string_view, 2> kReadHeaders = {"VER000", "AIC653"};
  // Bytes are compared after the report ID: at least 8 are needed, the first 6 read as text; the
  // first header passes with any two bytes after it, the second only when both are zero.
  if (data.size() < 8) {
    return false;
  }
  const std::string_view text(reinterpret_cast<const char*>(data.data()), 6);
  if (text == kReadHeaders[0]) {
    return true;
  }
  return text == kReadHeaders[1] && data[6] == 0 && data[7] == 0;
}

// Returns 0, which makes IsReadSelection refuse every set, when the descriptor cannot be read or
// parsed, the interface uses no report IDs, or no suitable header control exists.
std::uint8_t HeaderReportId(hid::HidTransport& transport) {
  std::vector<std::uint8_t> descriptor;
  hid::HidPreparsedData data;
  if (transport.GetReportDescriptor(&descriptor) != hid::TransferResult::kOk ||
      !hid::ParseReportDescriptor(descriptor, transport.TopLevelCollection(), &data).ok() ||
      !data.usesReportIds) {
    return 0;
  }
  // Takes the first value control on kPageChannel that has kBlockHeader and stands alone in its
  // report.
  for (const hid::HidValueCaps& cap : data.Table(hid::ReportKind::kFeature).valueCaps) {
    if (cap.usagePage == kPageChannel && cap.HasUsage(kBlockHeader)) {
      // The header must be the only control of its report, so that a set of it sets
      // nothing else.
      const auto& caps = data.Table(hid::ReportKind::kFeature);
      const auto sameReport = [&](const hid::HidCapability& other) {
        return other.reportId == cap.reportId;
      };
      // The count of value controls includes cap itself, hence 1; any button in the same report
      // also rules the report out.
      if (std::count_if(caps.valueCaps.begin(), caps.valueCaps.end(), sameReport) == 1 &&
          std::none_of(caps.buttonCaps.begin(), caps.buttonCaps.end(), sameReport)) {
        return cap.reportId;
      }
    }
  }
  return 0;
}

std::string ResultText(hid::TransferResult result) {
  switch (result) {
    case hid::TransferResult::kOk:
      return "ok";
    case hid::TransferResult::kFailed:
      return "failed";
    case hid::TransferResult::kNotConnected:
      return "not connected";
    case hid::TransferResult::kTimeout:
      return "timeout";
  }
  // Reached only for a value outside the listed enumerators.
  return "failed";
}

class ReadOnlyTransport : public hid::HidTransport {
 public:
  // headerReportId_ is computed from *inner_ in the initializer list, which works because inner_
  // is declared, and so initialized, before it.
  ReadOnlyTransport(std::unique_ptr<hid::HidTransport> inner, std::vector<RecordedExchange>* log)
      : inner_(std::move(inner)), log_(log), headerReportId_(HeaderReportId(*inner_)) {}

  hid::TransferResult GetAttributes(hid::HidAttributes* attributes) override {
    return inner_->GetAttributes(attributes);
  }
  hid::TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override {
    return inner_->GetReportDescriptor(descriptor);
  }
  hid::TransferResult GetStrings(std::string* product, std::string* serial) override {
    return inner_->GetStrings(product, serial);
  }
  int TopLevelCollection() const override { return inner_->TopLevelCollection(); }

  hid::TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    RecordedExchange exchange;
    // A get sends only the report ID byte, so only that byte is logged as sent; an empty buffer
    // logs ID 0 and nothing sent.
    exchange.reportId = report.empty() ? 0 : report[0];
    exchange.sent.assign(report.begin(), report.begin() + (report.empty() ? 0 : 1));
    const hid::TransferResult result = inner_->GetFeature(report, received);
    // answered holds the first *received bytes of the buffer on success and nothing otherwise, so
    // received is read only after kOk.
    exchange.answered.assign(
        report.begin(), report.begin() + static_cast<std::ptrdiff_t>(
                                             result == hid::TransferResult::kOk ? *received : 0));
    exchange.result = ResultText(result);
    log_->push_back(std::move(exchange));
    return result;
  }

  hid::TransferResult SetFeature(std::span<const std::uint8_t> report) override {
    RecordedExchange exchange;
    exchange.set = true;
    exchange.reportId = report.empty() ? 0 : report[0];
    // The whole report is logged, whether or not it is forwarded.
    exchange.sent.assign(report.begin(), report.end());
    hid::TransferResult result = hid::TransferResult::kFailed;
    if (IsReadSelection(headerReportId_, exchange.sent)) {
      result = inner_->SetFeature(report);
      exchange.result = ResultText(result);
    } else {
      exchange.result = "refused";  // never reached the monitor
    }
    log_->push_back(std::move(exchange));
    // A refused set returns kFailed to the caller, the same as a failing transfer.
    return result;
  }

  hid::TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                std::size_t* received) override {
    return inner_->ReadInput(report, timeoutMs, received);
  }

 private:
  std::unique_ptr<hid::HidTransport> inner_;
  std::vector<RecordedExchange>* log_;
  std::uint8_t headerReportId_;
};

}  // namespace

// Example: with header ID 5, a report must start with 5 and carry at least 8 more bytes that form
// a read header; a header ID of 0 refuses every report.
bool IsReadSelection(std::uint8_t headerReportId, const std::vector<std::uint8_t>& report) {
  return headerReportId != 0 && !report.empty() && report[0] == headerReportId &&
         IsReadHeader(std::span<const std::uint8_t>(report).subspan(1));
}

ReadOnlyBus::ReadOnlyBus(hid::HidBus& inner, std::vector<RecordedExchange>* log)
    : inner_(inner), log_(log) {}

std::vector<std::string> ReadOnlyBus::ListInterfaces() {
  return inner_.ListInterfaces();
}

std::unique_ptr<hid::HidTransport> ReadOnlyBus::Open(const std::string& path) {
  // A null inner transport is passed on as null, without a wrapper.
  std::unique_ptr<hid::HidTransport> transport = inner_.Open(path);
  if (transport == nullptr) {
    return nullptr;
  }
  return std::make_unique<ReadOnlyTransport>(std::move(transport), log_);
}

std::vector<hid::RefusedInterface> ReadOnlyBus::RefusedInterfaces() {
  return inner_.RefusedInterfaces();
}

}  // namespace lf
