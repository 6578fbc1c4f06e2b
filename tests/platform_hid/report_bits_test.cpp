// Bit fields in report buffers: fields that start anywhere in a byte and span up to five
// bytes, read from a buffer exactly as long as the field needs (AddressSanitizer catches a
// byte read past it), and values written then read back without touching their neighbours.
#include "platform/hid/report_bits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace lf::hid {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ReadCase {
  const char* name;
  Bytes buffer;
  std::uint32_t bit;
  std::uint32_t size;
  std::uint32_t expected;
};

TEST(ReportBits, ReadsFieldsAnywhereInTheBuffer) {
  const ReadCase cases[] = {
      {"nothing", {0xFF}, 3, 0, 0},
      {"one bit set", {0x10}, 4, 1, 1},
      {"one bit clear", {0xEF}, 4, 1, 0},
      {"a nibble inside a byte", {0xA5}, 4, 4, 0xA},
      {"twelve bits over two bytes", {0x00, 0x3C, 0xAB}, 12, 12, 0xAB3},
      {"a byte across a boundary", {0xF0, 0x0F}, 4, 8, 0xFF},
      {"32 bits aligned", {0x78, 0x56, 0x34, 0x12}, 0, 32, 0x12345678},
      {"32 bits over five bytes", {0x80, 0x67, 0x45, 0x23, 0x01}, 7, 32, 0x02468ACF},
      {"the top bit of the last byte", {0x00, 0x80}, 15, 1, 1},
      {"wider than 32 bits: the low 32", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, 0, 40, 0xFFFFFFFF},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each buffer holds exactly the bytes its case names, on the heap.
    EXPECT_EQ(ReadBits(c.buffer.data(), c.bit, c.size), c.expected);
  }
}

TEST(ReportBits, WritesAFieldAndLeavesItsNeighbours) {
  struct WriteCase {
    std::uint32_t bit;
    std::uint32_t size;
    std::uint32_t value;
  };
  const WriteCase cases[] = {
      {0, 1, 1}, {3, 4, 0x9}, {7, 32, 0xDEADBEEF}, {12, 12, 0xFFF}, {5, 9, 0x155}};
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.bit);
    for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
      Bytes buffer(6, fill);
      WriteBits(buffer.data(), c.bit, c.size, c.value);
      EXPECT_EQ(ReadBits(buffer.data(), c.bit, c.size), c.value);
      const std::uint32_t outside = fill == 0 ? 0u : 0xFFFFFFFFu;
      if (c.bit > 0) {
        EXPECT_EQ(ReadBits(buffer.data(), 0, c.bit), outside >> (32 - c.bit));
      }
      const std::uint32_t after = c.bit + c.size;
      const std::uint32_t rest = std::min<std::uint32_t>(48 - after, 8);
      EXPECT_EQ(ReadBits(buffer.data(), after, rest), outside >> (32 - rest));
    }
  }
}

}  // namespace
}  // namespace lf::hid
