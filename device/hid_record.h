// The record of one opened HID interface: its transport, the parser's description, the caps
// and attributes, and per report kind the report buffer, the item table and the capability
// arrays. A record owns everything it holds; a record that is not opened holds nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_caps.h"
#include "platform/hid/hid_transport.h"

namespace lf {

// One control of one report kind.
struct HidItem {
  bool isButton = false;
  std::uint16_t usagePage = 0;
  std::uint32_t status = 0;  // last parser status; success after creation
  std::uint32_t reportId = 0;
  bool filled = false;  // set when DecodeReport decoded this item
  // Button items.
  std::uint32_t usageMin = 0;
  std::uint32_t usageMax = 0;
  std::uint32_t maxUsageCount = 0;
  std::vector<std::uint16_t> usages;  // maxUsageCount entries, zero-terminated when shorter
  // Value items.
  std::uint16_t usage = 0;
  std::uint32_t value = 0;
  std::int32_t scaledValue = 0;

  // The usage an index files the item under: its usage, or usageMin for a button.
  std::uint32_t FirstUsage() const { return isButton ? usageMin : usage; }
};

// The tables of one report kind.
struct HidReportItems {
  std::vector<std::uint8_t> reportBuffer;
  std::vector<HidItem> items;
  std::vector<hid::HidButtonCaps> buttonCaps;
  std::vector<hid::HidValueCaps> valueCaps;
};

struct HidDeviceRecord {
  std::string devicePath;
  std::unique_ptr<hid::HidTransport> handle;  // null when not opened
  bool openedForRead = false;
  bool openedForWrite = false;
  bool openedOverlapped = false;
  bool openedExclusive = false;
  std::unique_ptr<hid::HidPreparsedData> parserData;
  hid::HidCaps caps;
  hid::HidAttributes attributes;
  HidReportItems input;
  HidReportItems output;
  HidReportItems feature;

  bool IsOpen() const { return handle != nullptr; }
  HidReportItems& Items(hid::ReportKind kind);
};

// A bound on the usage lists of one record's button items, so that a hostile descriptor
// cannot make the item tables huge.
inline constexpr std::size_t kMaxUsageListEntries = std::size_t{1} << 20;

// Opens path through the process-wide HID bus and fills the record; on any failure the
// record is left not opened and false is returned.
bool OpenHidRecord(HidDeviceRecord* record, const std::string& path, bool readAccess,
                   bool overlapped);

// Builds the report buffers, capability arrays and item tables of the three kinds.
bool LoadItemTables(HidDeviceRecord* record);

// Returns the record to "not opened": the transport is closed and everything freed.
void CloseHidRecord(HidDeviceRecord* record);

// Closes and frees the record itself.
void ReleaseHidRecord(std::unique_ptr<HidDeviceRecord>* record);

// Decodes every item of the report's ID from report (reportLength bytes); each decoded
// value is written back over the start of the report so that callers find it at offset 0.
bool DecodeReport(HidItem* items, std::size_t count, const hid::HidPreparsedData& parserData,
                  std::uint8_t* report, std::uint32_t reportLength, hid::ReportKind kind);

// Zeroes the report and encodes the item into it as a feature report.
bool EncodeReport(HidItem* item, const hid::HidPreparsedData& parserData, std::uint8_t* report,
                  std::uint32_t reportLength);

}  // namespace lf
