// The monitor models the tool deals with. A model name is accepted when one of the listed
// names stands at its start, byte for byte.
#pragma once

#include <string_view>

namespace lf {

// True when the name begins with a supported model's name. The name may be a fixed-width
// field padded with NULs: only its start is compared.
bool IsSupportedModel(std::string_view modelName);

}  // namespace lf
