// The fields of a decoded update file as one JSON object with snake_case keys. Texts are
// shown up to their first NUL, as the tool compares them.
#pragma once

#include <nlohmann/json.hpp>

#include "updatefile/update_object.h"

namespace lf::pnutool {

nlohmann::ordered_json ObjectToJson(const UpdateObject& object);

}  // namespace lf::pnutool
