// The caps summary and every capability of one parsed top-level collection, as JSON (the
// keys the tool documents) and as text for people.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/hid/hid_caps.h"

namespace lf::hid {

nlohmann::json CapsToJson(const HidPreparsedData& data);
std::string CapsToText(const HidPreparsedData& data);

}  // namespace lf::hid
