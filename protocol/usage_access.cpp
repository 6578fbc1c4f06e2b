/*
 * Wraps the device's feature queries and transfers. The presence and length queries pass the
 * device's own code through, while reads and writes collapse every failure into kErrNoResponse.
 * The presence, length and array calls check for a null device first; the value calls leave that
 * to ReadFeatureValue and WriteFeatureValue. The presence flag, byte length and read value are
 * reset before any work, so a failed call never leaves an earlier result behind.
 */
#include "protocol/usage_access.h"

namespace lf {

ResultCode QueryUsagePresence(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                              bool* present) {
  *present = false;
  if (device == nullptr) {
    return kErrNoResponse;
  }
  // notFound starts true, so a query that leaves the flag unset counts as absent.
  bool notFound = true;
  const ResultCode code =
      device->GetFeatureItemInfo(page, usage, nullptr, nullptr, nullptr, &notFound, nullptr);
  *present = (Succeeded(code) || code == kErrNotFound) && !notFound;
  return code;
}

bool IsUsagePresent(CHidDevice* device, std::uint16_t page, std::uint16_t usage) {
  bool present = false;
  // The query's code is dropped here; any failure other than kErrNotFound already leaves present
  // false.
  QueryUsagePresence(device, page, usage, &present);
  return present;
}

ResultCode QueryByteLength(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                           std::int32_t* byteLength) {
  *byteLength = 0;
  if (device == nullptr) {
    return kErrNoResponse;
  }
  bool notFound = true;
  std::int32_t length = 0;
  const ResultCode code =
      device->GetFeatureItemInfo(page, usage, nullptr, nullptr, nullptr, &notFound, &length);
  // A zero or negative length leaves *byteLength at 0 even when the query succeeded.
  if (Succeeded(code) && length > 0) {
    *byteLength = length;
  }
  return code;
}

ResultCode ReadValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                     std::uint32_t* value) {
  *value = 0;
  // The cause of a failure is lost: every failing code becomes kErrNoResponse.
  return Failed(ReadFeatureValue(device, page, usage, value)) ? kErrNoResponse : kResultOk;
}

ResultCode WriteValue(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                      std::uint32_t value) {
  return Failed(WriteFeatureValue(device, page, usage, value)) ? kErrNoResponse : kResultOk;
}

ResultCode ReadArray(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                     std::uint8_t* buffer, std::uint32_t length) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  // buffer must hold at least length bytes.
  return Failed(device->GetFeatureData(page, usage, buffer, length)) ? kErrNoResponse : kResultOk;
}

ResultCode WriteArray(CHidDevice* device, std::uint16_t page, std::uint16_t usage,
                      const std::uint8_t* data, std::uint32_t length) {
  if (device == nullptr) {
    return kErrNoResponse;
  }
  return Failed(device->SetFeatureData(page, usage, data, length)) ? kErrNoResponse : kResultOk;
}

}  // namespace lf
