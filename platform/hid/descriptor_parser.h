// The report-descriptor parser: builds the capabilities of one top-level collection from a
// device's whole report descriptor. Malformed or hostile descriptors are refused with a
// reason instead of being followed into huge allocations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/hid/hid_caps.h"

namespace lf::hid {

enum class ParseError {
  kNone,
  kEmpty,              // no bytes, or no top-level collection at all
  kDescriptorTooLong,  // longer than any device may declare
  kTruncated,          // an item runs past the end
  kLongItem,           // long items carry nothing a HID device may use here
  kUnbalancedCollection,
  kNestingTooDeep,
  kPushTooDeep,
  kPopWithoutPush,
  kBadReportId,    // 0, or above 255
  kBadReportSize,  // a data field wider than 32 bits
  kReportTooLong,  // a report longer than the transfer limit
  kTooManyUsages,  // too many usages on one main item, or data indices past 65535
  kTooManyCaps,
  kBadUsageRange,     // minimum above maximum
  kNoSuchCollection,  // the asked top-level collection does not exist
};

std::string_view DescribeParseError(ParseError error);

// Limits that keep a hostile descriptor from turning into a huge allocation.
inline constexpr std::size_t kMaxDescriptorBytes = 65536;
inline constexpr std::size_t kMaxReportBytes = 16384;  // report-ID byte included
inline constexpr std::size_t kMaxCapsPerKind = 4096;
inline constexpr std::size_t kMaxUsagesPerItem = 1024;
inline constexpr std::size_t kMaxCollectionDepth = 64;
inline constexpr std::size_t kMaxLinkCollections = 1024;
inline constexpr std::size_t kMaxPushDepth = 32;

struct ParseResult {
  ParseError error = ParseError::kNone;
  std::size_t offset = 0;  // where the parser stopped on an error
  bool ok() const { return error == ParseError::kNone; }
};

// Parses the descriptor and fills *out with the capabilities of top-level collection
// topLevelCollection (0-based, in descriptor order). *out is reset first.
ParseResult ParseReportDescriptor(std::span<const std::uint8_t> descriptor, int topLevelCollection,
                                  HidPreparsedData* out);

// The number of top-level collections of a descriptor the parser accepts; 0 when it refuses
// the descriptor (the result then says why).
ParseResult CountTopLevelCollections(std::span<const std::uint8_t> descriptor, int* count);

}  // namespace lf::hid
