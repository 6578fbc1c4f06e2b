// The input reader of CHidWin: a thread that reads input reports from a second record of
// the same interface, opened for reading, and hands every decoded input control to the
// callback.
#include <algorithm>
#include <cstddef>

#include "device/hid_win.h"
#include "platform/hid/usage_access.h"

namespace lf {
namespace {

// How long one wait for an input report lasts before the stop flag is looked at again.
constexpr int kReadSliceMs = 1000;

}  // namespace

ResultCode CHidWin::StartInputReader(InputReportCallback callback,
                                     ReaderStoppedCallback stoppedCallback, void* callbackContext) {
  if (readerThread_.joinable()) {
    StopInputReader();
    return StartInputReader(callback, stoppedCallback, callbackContext);
  }
  auto readerRecord = std::make_unique<HidDeviceRecord>();
  reader_.callback = callback;
  reader_.stoppedCallback = stoppedCallback;
  reader_.callbackContext = callbackContext;
  reader_.stop.store(false);
  reader_.owner = this;
  if (record_->devicePath.empty() ||
      !OpenHidRecord(readerRecord.get(), record_->devicePath, true, true)) {
    return kErrInvalid;
  }
  for (HidItem& item : readerRecord->input.items) {
    item.filled = false;
  }
  reader_.readerRecord = std::move(readerRecord);
  try {
    readerThread_ = std::thread([this] { ReaderLoop(); });
  } catch (const std::system_error&) {
    reader_.readerRecord.reset();
    return kErrInvalid;
  }
  return kResultOk;
}

void CHidWin::ReaderLoop() {
  HidDeviceRecord& record = *reader_.readerRecord;
  std::vector<std::uint8_t>& buffer = record.input.reportBuffer;
  const auto length = static_cast<std::uint32_t>(buffer.size());
  while (!reader_.stop.load(std::memory_order_acquire)) {
    std::size_t received = 0;
    const hid::TransferResult result = record.handle->ReadInput(buffer, kReadSliceMs, &received);
    if (result == hid::TransferResult::kTimeout) {
      continue;
    }
    if (result != hid::TransferResult::kOk || reader_.stop.load(std::memory_order_acquire)) {
      break;
    }
    // A report shorter than the buffer must not be read with the tail of an earlier one.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(std::min(received, buffer.size())),
              buffer.end(), std::uint8_t{0});
    DecodeReport(record.input.items.data(), record.input.items.size(), *record.parserData,
                 buffer.data(), length, hid::ReportKind::kInput);
    if (reader_.callback == nullptr) {
      continue;
    }
    for (HidItem& item : record.input.items) {
      if (!item.filled) {
        continue;
      }
      hid::HidValueCaps cap;
      std::uint16_t count = 1;
      item.status = hid::GetSpecificValueCaps(hid::ReportKind::kInput, item.usagePage, 0,
                                              item.usage, &cap, &count, *record.parserData);
      reader_.callback(reader_.owner, item.usagePage, item.usage, cap.bitSize, cap.reportCount,
                       buffer.data(), reader_.callbackContext);
      item.filled = false;
    }
  }
}

ResultCode CHidWin::StopInputReader() {
  if (!readerThread_.joinable()) {
    return kErrInvalid;
  }
  reader_.stop.store(true, std::memory_order_release);
  readerThread_.join();
  reader_.readerRecord.reset();
  if (reader_.stoppedCallback != nullptr) {
    reader_.stoppedCallback(reader_.owner, reader_.callbackContext);
  }
  return kResultOk;
}

}  // namespace lf
