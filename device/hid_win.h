// CHidWin: the CHidDevice of one opened HID interface. Controls are found through three
// indexes built from the record's feature tables: (page, usage) to the feature item, to the
// feature value capability and to the feature button capability. Within one usage the
// earliest indexed entry wins.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/hid_device.h"
#include "device/hid_record.h"

namespace lf {

// Every lookup goes through three indexes that hold raw pointers into record_'s feature tables.
// Anything that clears or reloads those tables must clear or rebuild the indexes first, as Close
// does.
class CHidWin : public CHidDevice {
 public:
  // Takes ownership of an opened record.
  explicit CHidWin(std::unique_ptr<HidDeviceRecord> record);
  // Stops the input reader if its thread is still running.
  ~CHidWin() override;

  bool HasFeatureUsage(std::uint16_t page, std::uint16_t usage) override;
  bool HasFeaturePage(std::uint16_t page) override;
  ResultCode GetFeatureItemDetails(std::uint16_t page, std::uint16_t usage, std::uint8_t* reportId,
                                   std::int32_t* logicalMax, std::int32_t* logicalMin,
                                   bool* notFound, std::int32_t* byteLength, std::uint16_t* bitSize,
                                   std::uint16_t* reportCount) override;
  ResultCode GetFeatureItemInfo(std::uint16_t page, std::uint16_t usage, std::uint8_t* reportId,
                                std::int32_t* logicalMax, std::int32_t* logicalMin, bool* notFound,
                                std::int32_t* byteLength) override;
  ResultCode GetFeatureData(std::uint16_t page, std::uint16_t usage, std::uint8_t* buffer,
                            std::uint32_t length) override;
  ResultCode SetFeatureData(std::uint16_t page, std::uint16_t usage, const std::uint8_t* data,
                            std::uint32_t length) override;
  ResultCode GetFeatureValue(std::uint16_t page, std::uint16_t usage,
                             std::uint32_t* value) override;
  ResultCode SetFeatureValue(std::uint16_t page, std::uint16_t usage,
                             const std::uint8_t* data) override;
  ResultCode GetFeatureRaw32(std::uint16_t page, std::uint16_t usage,
                             std::uint32_t* value) override;
  ResultCode SetFeatureRaw32(std::uint16_t page, std::uint16_t usage, std::uint32_t value) override;
  std::uint16_t GetVendorId() override;
  std::uint16_t GetProductId() override;
  std::uint16_t GetVersionNumber() override;
  ResultCode ListFeaturePages(std::vector<std::uint16_t>* pages) override;
  bool IsConnected() override;
  ResultCode ListFeatureUsages(std::uint16_t page, std::vector<std::uint16_t>* usages) override;
  ResultCode Close() override;
  ResultCode StartInputReader(InputReportCallback callback, ReaderStoppedCallback stoppedCallback,
                              void* callbackContext) override;
  ResultCode StopInputReader() override;

  // The identity control's serial (bytes 0-7) and model (bytes 8-15).
  virtual ResultCode GetSerialAndModel(std::string* serial, std::string* model);

  // The interface path the record was opened from; empty once closed.
  const std::string& DevicePath() const;

 private:
  // Maps each page to a multimap from usage to pointer; equal usages keep their insertion order,
  // so Lookup's find returns the earliest indexed entry.
  template <typename T>
  using UsageIndex = std::map<std::uint16_t, std::multimap<std::uint16_t, T*>>;

  // State for the input reader, holding its own record separate from record_, the two callbacks
  // and the context passed back to them.
  struct ReaderContext {
    CHidWin* owner = nullptr;
    std::unique_ptr<HidDeviceRecord> readerRecord;
    InputReportCallback callback = nullptr;
    ReaderStoppedCallback stoppedCallback = nullptr;
    void* callbackContext = nullptr;
    // Atomic, so it can be set from one thread while another reads it.
    std::atomic<bool> stop{false};
  };

  void BuildIndexes();
  void IndexValueCap(hid::HidValueCaps* cap);
  void IndexButtonCap(hid::HidButtonCaps* cap);
  void IndexItemsFor(std::uint16_t page, std::uint16_t usage, std::uint32_t reportId);
  // Static, because it reads only the index passed in; it returns null for a missing page or
  // usage.
  template <typename T>
  static T* Lookup(const UsageIndex<T>& index, std::uint16_t page, std::uint16_t usage);
  ResultCode GetFeatureItem(std::uint16_t page, std::uint16_t usage, std::uint8_t* reportId,
                            std::int32_t* logicalMax, std::int32_t* logicalMin, bool* notFound,
                            std::int32_t* byteLength, std::uint16_t* bitSize,
                            std::uint16_t* reportCount);
  ResultCode ReadFeatureReport(HidItem* item, std::uint32_t transferLength,
                               std::vector<std::uint8_t>* report);
  // The caps' feature report length; 0 makes the buffered feature transfers fail before any I/O.
  std::uint16_t FeatureLength() const;
  std::uint32_t RequiredBytes(std::uint32_t reportId, std::uint32_t transferLength) const;
  void ReaderLoop();

  // Never null after construction, because the constructor replaces a null record with an empty
  // one.
  std::unique_ptr<HidDeviceRecord> record_;
  UsageIndex<HidItem> featureItemIndex_;
  UsageIndex<hid::HidValueCaps> featureValueCapIndex_;
  UsageIndex<hid::HidButtonCaps> featureButtonCapIndex_;
  ReaderContext reader_;
  // Joinable while the reader runs; both the destructor and Close test this before stopping it.
  std::thread readerThread_;
};

}  // namespace lf
