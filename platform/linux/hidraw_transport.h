// The HID transport of one hidraw node (one top-level collection of it): feature reports
// through the HIDIOCGFEATURE / HIDIOCSFEATURE ioctls, input reports through read and poll.
// The node is opened read-only: the feature ioctls and input reads need nothing more.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/hid/hid_transport.h"

namespace lf::hid {

class HidrawTransport : public HidTransport {
 public:
  // Null when the node cannot be opened or the collection does not exist.
  static std::unique_ptr<HidrawTransport> Open(const std::string& node, int collection);
  ~HidrawTransport() override;
  HidrawTransport(const HidrawTransport&) = delete;
  HidrawTransport& operator=(const HidrawTransport&) = delete;

  TransferResult GetAttributes(HidAttributes* attributes) override;
  TransferResult GetReportDescriptor(std::vector<std::uint8_t>* descriptor) override;
  TransferResult GetStrings(std::string* product, std::string* serial) override;
  int TopLevelCollection() const override { return collection_; }
  TransferResult GetFeature(std::span<std::uint8_t> report, std::size_t* received) override;
  TransferResult SetFeature(std::span<const std::uint8_t> report) override;
  TransferResult ReadInput(std::span<std::uint8_t> report, int timeoutMs,
                           std::size_t* received) override;

 private:
  HidrawTransport(int fd, int collection, std::string node)
      : fd_(fd), collection_(collection), node_(std::move(node)) {}
  // Notes the refusal (transport_failure.h) and says what it means for the exchange.
  TransferResult Failure(int error) const;

  int fd_;
  int collection_;
  std::string node_;
  bool numbered_ = false;  // the device numbers its reports
  std::uint16_t versionNumber_ = 0;
};

}  // namespace lf::hid
