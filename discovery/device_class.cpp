/*
 * Maps a class flag word to USB product IDs through a fixed table, walked in row order.
 */
#include "discovery/device_class.h"

#include <array>

namespace lf {

namespace {

struct ClassProducts {
  std::uint32_t flag;
  std::uint16_t first;
  std::uint16_t second;  // 0 when the flag selects one product
};

constexpr std::array<ClassProducts, 6> kClassTable = {{
    {kClassNormal, 2, 0},
    {kClassProduct13, 13, 0},
    {kClassProduct15, 15, 0},
    {kClassUpdateMode, 6, 14},
    {kClassProduct5, 5, 0},
    {kClassProduct6, 6, 0},
}};

}  // namespace

// Each set flag adds its row's product, then the row's second product if it has one. For example,
// kClassAll gives 2, then 6 and 14.
std::vector<std::uint16_t> ProductIdsForClass(std::uint32_t classFlags) {
  std::vector<std::uint16_t> products;
  for (const ClassProducts& row : kClassTable) {
    if ((classFlags & row.flag) == 0) {
      continue;
    }
    products.push_back(row.first);
    if (row.second != 0) {
      products.push_back(row.second);
    }
  }
  return products;
}

}  // namespace lf
