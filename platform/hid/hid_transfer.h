// Device-level HID services over a transport: attributes, the parsed description of the
// interface's top-level collection, and synchronous feature transfers.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/hid/descriptor_parser.h"
#include "platform/hid/hid_caps.h"
#include "platform/hid/hid_transport.h"

namespace lf::hid {

TransferResult GetAttributes(HidTransport& transport, HidAttributes* attributes);

// Reads the report descriptor and parses the transport's top-level collection. A transfer
// failure gives ParseError::kEmpty with *result left as the transfer's outcome.
ParseResult GetPreparsedData(HidTransport& transport, HidPreparsedData* data,
                             TransferResult* transfer = nullptr);

// A feature transfer of length bytes, byte 0 the report ID. GetFeature succeeds only when
// the answer carries the asked report ID and at least `required` bytes (all of them unless
// told otherwise: a device answers a report with its own length when asked for more);
// anything shorter or different is kFailed, so stale or foreign bytes never pass for data.
TransferResult GetFeature(HidTransport& transport, std::uint8_t* report, std::uint32_t length,
                          std::uint32_t required);
inline TransferResult GetFeature(HidTransport& transport, std::uint8_t* report,
                                 std::uint32_t length) {
  return GetFeature(transport, report, length, length);
}
TransferResult SetFeature(HidTransport& transport, const std::uint8_t* report,
                          std::uint32_t length);

}  // namespace lf::hid
