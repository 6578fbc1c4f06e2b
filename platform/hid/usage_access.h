// Capability queries and usage access on report buffers, over the parser's description of
// one top-level collection. A report buffer starts with the report-ID byte (0 when the device
// numbers no reports) and must be exactly the kind's report byte length long.
//
// Filters: page 0, link collection 0 and usage 0 each match every capability. A report ID
// byte of 0 in a buffer given to SetUsages or SetUsageValue is taken as "not yet chosen":
// the function writes the report ID of the control it sets there.
#pragma once

#include <cstdint>

#include "platform/hid/hid_caps.h"
#include "platform/hid/hid_status.h"

namespace lf::hid {

HidStatus GetCaps(const HidPreparsedData& data, HidCaps* caps);

// *length holds the capacity of caps on entry and the number filled on return.
HidStatus GetSpecificButtonCaps(ReportKind kind, std::uint16_t usagePage,
                                std::uint16_t linkCollection, std::uint16_t usage,
                                HidButtonCaps* caps, std::uint16_t* length,
                                const HidPreparsedData& data);
HidStatus GetSpecificValueCaps(ReportKind kind, std::uint16_t usagePage,
                               std::uint16_t linkCollection, std::uint16_t usage,
                               HidValueCaps* caps, std::uint16_t* length,
                               const HidPreparsedData& data);

// The byte length (report-ID byte included) of one report of the kind; 0 when the
// collection declares no such report.
std::uint16_t ReportLength(ReportKind kind, std::uint8_t reportId, const HidPreparsedData& data);

// The longest usage list GetUsages can return for the kind and page (page 0: all pages).
std::uint32_t MaxUsageListLength(ReportKind kind, std::uint16_t usagePage,
                                 const HidPreparsedData& data);

// The button usages that are on in the report. *length: capacity on entry, usages found on
// return (also when the list is too small).
HidStatus GetUsages(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                    std::uint16_t* usageList, std::uint32_t* length, const HidPreparsedData& data,
                    const std::uint8_t* report, std::uint32_t reportLength);
// Turns the listed button usages on (0 entries are skipped). On failure *length is the
// index of the usage that could not be set.
HidStatus SetUsages(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                    const std::uint16_t* usageList, std::uint32_t* length,
                    const HidPreparsedData& data, std::uint8_t* report, std::uint32_t reportLength);

HidStatus GetUsageValue(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                        std::uint16_t usage, std::uint32_t* value, const HidPreparsedData& data,
                        const std::uint8_t* report, std::uint32_t reportLength);
HidStatus SetUsageValue(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                        std::uint16_t usage, std::uint32_t value, const HidPreparsedData& data,
                        std::uint8_t* report, std::uint32_t reportLength);
// All fields of a value array (a value capability with several fields and one usage),
// packed as they stand in the report.
HidStatus GetUsageValueArray(ReportKind kind, std::uint16_t usagePage, std::uint16_t linkCollection,
                             std::uint16_t usage, std::uint8_t* buffer, std::uint32_t bufferLength,
                             const HidPreparsedData& data, const std::uint8_t* report,
                             std::uint32_t reportLength);
// The value mapped from the logical onto the physical range (the logical range when the
// descriptor gives no physical one).
HidStatus GetScaledUsageValue(ReportKind kind, std::uint16_t usagePage,
                              std::uint16_t linkCollection, std::uint16_t usage,
                              std::int32_t* value, const HidPreparsedData& data,
                              const std::uint8_t* report, std::uint32_t reportLength);

}  // namespace lf::hid
