// A bus in front of another that lets an observer watch everything the layers above ask of
// it: which interfaces were listed, which were opened (with their attributes and report
// descriptor) and every feature exchange on an opened interface, in the order they happen.
// The exchange log writes them down; the bus and its transports otherwise pass every call
// through unchanged.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_bus.h"

namespace lf::hid {

// An interface as it was opened: the handle numbers the opened interfaces of one bus from
// 1 in the order they were opened.
struct OpenedInterface {
  int handle = 0;
  std::string path;
  HidAttributes attributes;
  std::vector<std::uint8_t> descriptor;
  int collection = 0;
};

// One feature exchange. For a get, `data` is what the device answered (ID byte first) and
// `length` the size of the buffer the caller offered; for a set, `data` is what was sent.
struct FeatureExchange {
  int handle = 0;
  bool set = false;
  std::uint8_t reportId = 0;
  std::size_t length = 0;
  std::vector<std::uint8_t> data;
  TransferResult result = TransferResult::kOk;
  int error = 0;  // errno after a failed transfer, 0 when the transport left none
};

class BusObserver {
 public:
  virtual ~BusObserver() = default;
  virtual void InterfacesListed(const std::vector<std::string>& paths) = 0;
  // opened is null when the interface could not be opened.
  virtual void InterfaceOpened(const std::string& path, const OpenedInterface* opened) = 0;
  // Called from the thread that made the exchange, once it has ended.
  virtual void FeatureExchanged(const FeatureExchange& exchange) = 0;
};

class ObservedHidBus : public HidBus {
 public:
  // Both must outlive this bus and every transport it opened.
  ObservedHidBus(HidBus& inner, BusObserver& observer) : inner_(inner), observer_(observer) {}

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<HidTransport> Open(const std::string& path) override;
  std::vector<RefusedInterface> RefusedInterfaces() override { return inner_.RefusedInterfaces(); }
  void SetEventHandler(EventHandler handler) override {
    inner_.SetEventHandler(std::move(handler));
  }
  int EventFd() const override { return inner_.EventFd(); }
  void DispatchEvents() override { inner_.DispatchEvents(); }

 private:
  HidBus& inner_;
  BusObserver& observer_;
  std::atomic<int> lastHandle_{0};
};

}  // namespace lf::hid
