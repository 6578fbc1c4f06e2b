/*
 * Accepts a model name when it starts with any of the sixteen listed names, testing them in list
 * order and stopping at the first match; an empty name matches none.
 */
#include "updatefile/supported_models.h"

#include <array>

namespace lf {

namespace {

// Tried in this order.
constexpr std::array<std::string_view, 16> kSupportedModels = {
    "KT301A", "KT302A", "KT303A", "PV410", "HN520",  "HN530", "DM6101A", "DM6102A",
    "KT304A", "KT305A", "KT306A", "PV420", "BQ701A", "PX810", "BQ702A",  "TS930",
};

}  // namespace

bool IsSupportedModel(std::string_view modelName) {
  for (std::string_view supported : kSupportedModels) {
    if (modelName.starts_with(supported)) {
      return true;
    }
  }
  return false;
}

}  // namespace lf
