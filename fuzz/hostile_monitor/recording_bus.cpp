/*
 * Sits in front of the emulated bus, passing every call through and writing each feature transfer
 * into a script. It follows which presentation the monitor shows (normal, loader or none) and
 * bumps an appearance counter at each change, writing a change record with the time since the last
 * exchange. Each opened transport remembers the appearance it was opened under and records only
 * while that still matches, so a handle to an interface that has since gone leaves no records.
 * Only GetFeature and SetFeature are recorded; attributes, descriptors and input reads pass
 * through untouched.
 */
#include "fuzz/hostile_monitor/recording_bus.h"

#include "fuzz/hostile_monitor/presentations.h"
#include "platform/clock.h"

namespace lf::fuzz {

namespace {

class RecordingTransport : public hid::HidTransport {
 public:
  RecordingTransport(RecordingBus& bus, std::unique_ptr<hid::HidTransport> inner)
      : bus_(bus), inner_(std::move(inner)), appearance_(bus.appearance()) {}

  hid::TransferResult GetAttributes(hid::HidAttributes* attributes) override {
    return inner_->GetAttributes(attributes);
  }
  hid::TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override {
    return inner_->GetReportDescriptor(descriptor);
  }
  int TopLevelCollection() const override { return inner_->TopLevelCollection(); }

  hid::TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override {
    // Currency is checked before the transfer. A transfer during which the cable goes is still
    // recorded, as kPulled, and Write then follows the change.
    const bool current = bus_.Current(appearance_);
    const hid::TransferResult result = inner_->GetFeature(report, received);
    if (current) {
      ExchangeRecord record = Recorded(result);
      if (result == hid::TransferResult::kOk) {
        // Only the received bytes are kept: with a 64-byte buffer and 9 bytes received, the reply
        // holds 9.
        record.reply.assign(report.begin(),
                            report.begin() + static_cast<std::ptrdiff_t>(*received));
      }
      bus_.Write(true, record);
    }
    return result;
  }

  hid::TransferResult SetFeature(std::span<const std::uint8_t> report) override {
    const bool current = bus_.Current(appearance_);
    const hid::TransferResult result = inner_->SetFeature(report);
    if (current) {
      bus_.Write(false, Recorded(result));
    }
    return result;
  }

  hid::TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                                std::size_t* received) override {
    return inner_->ReadInput(report, timeoutMs, received);
  }

 private:
  // kOk maps to kAnswered and kFailed to kRefused; every other result counts as a pulled cable.
  static ExchangeRecord Recorded(hid::TransferResult result) {
    ExchangeRecord record;
    record.answer = result == hid::TransferResult::kOk       ? Answer::kAnswered
                    : result == hid::TransferResult::kFailed ? Answer::kRefused
                                                             : Answer::kPulled;
    return record;
  }

  RecordingBus& bus_;
  std::unique_ptr<hid::HidTransport> inner_;
  // Fixed when the transport is opened; compared with the bus's counter before each recorded
  // transfer.
  std::uint64_t appearance_;
};

}  // namespace

RecordingBus::RecordingBus(sim::EmulatedBus& bus, std::shared_ptr<sim::EmulatedMonitor> monitor,
                           std::uint8_t normal, std::uint8_t loader)
    : bus_(bus), monitor_(std::move(monitor)), normal_(normal), loader_(loader) {
  // The presentation seen at construction becomes the script's first record.
  shown_ = Observe();
  writer_.SetFirst({shown_, false});
}

// An absent monitor shows kNoPresentation; a present one shows the normal presentation in kNormal
// mode and the loader presentation in any other mode.
std::uint8_t RecordingBus::Observe() {
  if (!monitor_->IsPresent()) {
    return kNoPresentation;
  }
  return monitor_->Mode() == sim::MonitorMode::kNormal ? normal_ : loader_;
}

void RecordingBus::Follow() {
  const std::uint8_t now = Observe();
  if (now == shown_) {
    return;
  }
  shown_ = now;
  ++appearance_;
  // The delay runs from the last exchange or user action to the moment the change is noticed. For
  // example, a last exchange at 1000 ms and a change seen at 1250 ms are written as 250.
  writer_.ChangeAfterLast({NowMs() - lastExchangeMs_, {now, false}});
}

std::vector<std::string> RecordingBus::ListInterfaces() {
  Follow();
  return bus_.ListInterfaces();
}

std::unique_ptr<hid::HidTransport> RecordingBus::Open(const std::string& path) {
  Follow();
  std::unique_ptr<hid::HidTransport> inner = bus_.Open(path);
  if (inner == nullptr) {
    return nullptr;
  }
  return std::make_unique<RecordingTransport>(*this, std::move(inner));
}

// Following first means a change since the last call has already bumped appearance_, so a
// transport opened earlier is reported stale.
bool RecordingBus::Current(std::uint64_t appearance) {
  Follow();
  return appearance == appearance_;
}

void RecordingBus::BeginUserAction() {
  Follow();
  lastExchangeMs_ = NowMs();
  // The user-action mark is an answered write with no reply. Resetting lastExchangeMs_ makes the
  // next change's delay count from this mark.
  writer_.Add(false, ExchangeRecord{.answer = Answer::kAnswered});
}

void RecordingBus::Write(bool reading, const ExchangeRecord& record) {
  lastExchangeMs_ = NowMs();
  writer_.Add(reading, record);
  if (record.answer == Answer::kPulled) {
    // The cable went at this exchange: the script says so at once.
    Follow();
  }
}

}  // namespace lf::fuzz
