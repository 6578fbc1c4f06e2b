/*
 * Thin wrappers that put the device-level services on a HidTransport. Attributes are reset before
 * the transport fills them. The descriptor is fetched and parsed for the transport's own top-level
 * collection. A feature get counts as success only after its length and report ID are checked.
 */
#include "platform/hid/hid_transfer.h"

#include <algorithm>
#include <vector>

namespace lf::hid {

TransferResult GetAttributes(HidTransport& transport, HidAttributes* attributes) {
  *attributes = HidAttributes{};
  return transport.GetAttributes(attributes);
}

ParseResult GetPreparsedData(HidTransport& transport, HidPreparsedData* data,
                             TransferResult* transfer) {
  std::vector<std::uint8_t> descriptor;
  const TransferResult result = transport.GetReportDescriptor(&descriptor);
  if (transfer != nullptr) {
    *transfer = result;
  }
  // The data is cleared so that a caller that ignores the result finds no stale tables.
  if (result != TransferResult::kOk) {
    *data = HidPreparsedData{};
    return {ParseError::kEmpty, 0};
  }
  return ParseReportDescriptor(descriptor, transport.TopLevelCollection(), data);
}

TransferResult GetFeature(HidTransport& transport, std::uint8_t* report, std::uint32_t length,
                          std::uint32_t required) {
  if (report == nullptr || length == 0) {
    return TransferResult::kFailed;
  }
  const std::uint8_t reportId = report[0];
  std::size_t received = 0;
  const TransferResult result = transport.GetFeature({report, length}, &received);
  if (result != TransferResult::kOk) {
    return result;
  }
  // The floor is required clamped to 1..length. With length 8 and required 3, 3 bytes pass and 2
  // fail. Required 0 still needs 1 byte, and required 20 is cut to 8. A changed byte 0 means
  // another report answered.
  if (received < std::min(length, std::max(required, 1u)) || report[0] != reportId) {
    return TransferResult::kFailed;
  }
  return TransferResult::kOk;
}

TransferResult SetFeature(HidTransport& transport, const std::uint8_t* report,
                          std::uint32_t length) {
  if (report == nullptr || length == 0) {
    return TransferResult::kFailed;
  }
  return transport.SetFeature({report, length});
}

}  // namespace lf::hid
