// Any object an update file can hold, chosen by the kind at the start of its plaintext.
#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "base/result_codes.h"
#include "updatefile/update_objects.h"

namespace lf {

using UpdateObject = std::variant<CImageFile, CUpdatePackage, CMonitorStateRecord>;

// kErrInvalid for an unknown kind or a broken layout.
ResultCode ParseUpdateObject(std::span<const std::uint8_t> plain, UpdateObject* object);
ResultCode SerialiseUpdateObject(const UpdateObject& object, std::vector<std::uint8_t>* out);

}  // namespace lf
