// CHidDevice: the HID device every layer above holds. Monitor controls are named by
// (usage page, usage); the device finds report IDs, lengths and bit positions itself.
// CHidWin is the one implementation; this base answers every operation with "not
// supported" so that a caller holding a bare CHidDevice gets a clear result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result_codes.h"

namespace lf {

class CHidDevice;

// Called on the reader thread for every input control a report filled.
using InputReportCallback = void (*)(CHidDevice* device, std::uint16_t usagePage,
                                     std::uint16_t usage, std::uint16_t bitSize,
                                     std::uint16_t reportCount, const std::uint8_t* report,
                                     void* context);
// Called on the thread that stops the reader, once the reader thread has ended.
using ReaderStoppedCallback = void (*)(CHidDevice* device, void* context);

class CHidDevice {
 public:
  CHidDevice() = default;
  CHidDevice(const CHidDevice&) = delete;
  CHidDevice& operator=(const CHidDevice&) = delete;
  virtual ~CHidDevice() = default;

  virtual bool HasFeatureUsage(std::uint16_t /*page*/, std::uint16_t /*usage*/) { return false; }
  virtual bool HasFeaturePage(std::uint16_t /*page*/) { return false; }

  // Every output pointer may be null and is then skipped. notFound is written on every
  // return; 0x80000002 with notFound set means the device lacks the control.
  virtual ResultCode GetFeatureItemDetails(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                           std::uint8_t* /*reportId*/, std::int32_t* /*logicalMax*/,
                                           std::int32_t* /*logicalMin*/, bool* /*notFound*/,
                                           std::int32_t* /*byteLength*/, std::uint16_t* /*bitSize*/,
                                           std::uint16_t* /*reportCount*/) {
    return kErrNotSupported;
  }
  virtual ResultCode GetFeatureItemInfo(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                        std::uint8_t* /*reportId*/, std::int32_t* /*logicalMax*/,
                                        std::int32_t* /*logicalMin*/, bool* /*notFound*/,
                                        std::int32_t* /*byteLength*/) {
    return kErrNotSupported;
  }

  // The control's value bytes from offset 0 of buffer (no report ID byte).
  virtual ResultCode GetFeatureData(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                    std::uint8_t* /*buffer*/, std::uint32_t /*length*/) {
    return kErrNotSupported;
  }
  virtual ResultCode SetFeatureData(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                    const std::uint8_t* /*data*/, std::uint32_t /*length*/) {
    return kErrNotSupported;
  }
  virtual ResultCode GetFeatureValue(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                     std::uint32_t* /*value*/) {
    return kErrNotSupported;
  }
  // data holds the value's 4 bytes, low byte first.
  virtual ResultCode SetFeatureValue(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                     const std::uint8_t* /*data*/) {
    return kErrNotSupported;
  }
  // The raw 5-byte form (report ID, 4 value bytes low first) for controls the descriptor
  // declares only as buttons.
  virtual ResultCode GetFeatureRaw32(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                     std::uint32_t* /*value*/) {
    return kErrNotSupported;
  }
  virtual ResultCode SetFeatureRaw32(std::uint16_t /*page*/, std::uint16_t /*usage*/,
                                     std::uint32_t /*value*/) {
    return kErrNotSupported;
  }

  virtual std::uint16_t GetVendorId() { return 0; }
  virtual std::uint16_t GetProductId() { return 0; }
  virtual std::uint16_t GetVersionNumber() { return 0; }

  virtual ResultCode ListFeaturePages(std::vector<std::uint16_t>* /*pages*/) {
    return kErrNotSupported;
  }
  virtual bool IsConnected() { return false; }
  virtual ResultCode ListFeatureUsages(std::uint16_t /*page*/,
                                       std::vector<std::uint16_t>* /*usages*/) {
    return kErrNotSupported;
  }
  virtual ResultCode Close() { return kErrNotSupported; }
  virtual ResultCode StartInputReader(InputReportCallback /*callback*/,
                                      ReaderStoppedCallback /*stoppedCallback*/,
                                      void* /*callbackContext*/) {
    return kErrNotSupported;
  }
  virtual ResultCode StopInputReader() { return kErrNotSupported; }
};

// A 32-bit control: through the item tables, and when that fails through the raw 5-byte
// form. 0 when either worked, 0x80000000 when both failed or device is null.
ResultCode ReadFeatureValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                            std::uint32_t* value);
ResultCode WriteFeatureValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                             std::uint32_t value);

}  // namespace lf
