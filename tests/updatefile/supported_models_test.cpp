/*
 * Tests IsSupportedModel against a table of names, each paired with whether the function should
 * accept it.
 */
#include "updatefile/supported_models.h"

#include <gtest/gtest.h>

#include <string>

namespace lf {
namespace {

// The rows expect matching to be case-sensitive and anchored at the name's start, and a listed
// model followed by more text or by NUL padding to still be accepted.
TEST(SupportedModels, NameMustStartWithAListedModel) {
  const struct {
    std::string name;
    bool supported;
  } cases[] = {
      {"KT301A", true},
      {"KT301A-XL", true},
      {"kt301a", false},
      {"KT301", false},
      {"", false},
      {"PV4107", true},
      {"TS930", true},  // the last row
      {std::string("HN530\0\0\0\0\0\0\0\0\0\0\0", 16), true},
      {std::string("HN5\0\0", 5), false},
      {"XKT301A", false},
  };
  // Each failing row prints its name, so the bad row can be found in the output.
  for (const auto& c : cases) {
    EXPECT_EQ(IsSupportedModel(c.name), c.supported) << c.name;
  }
}

}  // namespace
}  // namespace lf
