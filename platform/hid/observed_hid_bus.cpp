/*
 * Wraps every opened transport so that feature gets and sets are reported to the observer once
 * they end. Listing and opening are reported by the bus itself, and all other calls go straight
 * through. Each successful Open takes the next number from an atomic counter. The wrapping
 * transport carries that number, so the observer can tie each exchange to its interface.
 */
#include "platform/hid/observed_hid_bus.h"

#include <cerrno>

namespace lf::hid {

namespace {

class ObservedTransport : public HidTransport {
 public:
  ObservedTransport(std::unique_ptr<HidTransport> inner, BusObserver& observer, int handle)
      : inner_(std::move(inner)), observer_(observer), handle_(handle) {}

  TransferResult GetAttributes(HidAttributes* attributes) override {
    return inner_->GetAttributes(attributes);
  }
  TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override {
    return inner_->GetReportDescriptor(descriptor);
  }
  int TopLevelCollection() const override { return inner_->TopLevelCollection(); }

  TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    FeatureExchange exchange = Begin(false, report.empty() ? 0 : report[0], report.size());
    std::size_t got = 0;
    exchange.result = inner_->GetFeature(report, &got);
    // errno is read right after the inner call. A failure that leaves errno untouched therefore
    // records 0 rather than an older error.
    exchange.error = exchange.result == TransferResult::kOk ? 0 : errno;
    if (exchange.result == TransferResult::kOk) {
      // Only the got bytes the device filled are kept; on failure data stays empty.
      exchange.data.assign(report.begin(), report.begin() + static_cast<std::ptrdiff_t>(got));
    }
    if (received != nullptr) {
      *received = got;
    }
    observer_.FeatureExchanged(exchange);
    return exchange.result;
  }

  TransferResult SetFeature(std::span<const std::uint8_t> report) override {
    FeatureExchange exchange = Begin(true, report.empty() ? 0 : report[0], report.size());
    exchange.data.assign(report.begin(), report.end());
    exchange.result = inner_->SetFeature(report);
    exchange.error = exchange.result == TransferResult::kOk ? 0 : errno;
    observer_.FeatureExchanged(exchange);
    return exchange.result;
  }

  TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                           std::size_t* received) override {
    return inner_->ReadInput(report, timeoutMs, received);
  }

 private:
  FeatureExchange Begin(bool set, std::uint8_t reportId, std::size_t length) const {
    // Clearing errno before the inner transfer runs is what lets the error field tell a
    // transport-set errno from none.
    errno = 0;
    FeatureExchange exchange;
    exchange.handle = handle_;
    exchange.set = set;
    exchange.reportId = reportId;
    exchange.length = length;
    return exchange;
  }

  std::unique_ptr<HidTransport> inner_;
  BusObserver& observer_;
  int handle_;
};

}  // namespace

std::vector<std::string> ObservedHidBus::ListInterfaces() {
  std::vector<std::string> paths = inner_.ListInterfaces();
  observer_.InterfacesListed(paths);
  return paths;
}

std::unique_ptr<HidTransport> ObservedHidBus::Open(const std::string& path) {
  std::unique_ptr<HidTransport> inner = inner_.Open(path);
  if (inner == nullptr) {
    observer_.InterfaceOpened(path, nullptr);
    return nullptr;
  }
  OpenedInterface opened;
  // Pre-increment gives the first opened interface handle 1; failed opens take no number.
  opened.handle = ++lastHandle_;
  opened.path = path;
  opened.collection = inner->TopLevelCollection();
  // What the layers above read next anyway; a device that refuses leaves the fields empty.
  inner->GetAttributes(&opened.attributes);
  inner->GetReportDescriptor(&opened.descriptor);
  observer_.InterfaceOpened(path, &opened);
  // The observer reference is handed on, so it must also outlive the returned transport.
  return std::make_unique<ObservedTransport>(std::move(inner), observer_, opened.handle);
}

}  // namespace lf::hid
