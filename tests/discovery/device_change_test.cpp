/*
 * Tests how device classes map to product IDs and how device broadcasts are sorted into arrival,
 * removal or other. ProductIdsForClass must follow a fixed table order whatever order the flag
 * bits are combined in, and it lists a product twice when two bits name it. ClassifyDeviceChange
 * counts only interface broadcasts of an arrival or a completed removal whose name carries VID_
 * followed by a maker vendor ID, in either letter case; everything else, including a null header,
 * is other.
 */
#include "discovery/device_change.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "build_settings.h"
#include "discovery/device_class.h"

namespace lf {
namespace {

// The vendor ID as four hexadecimal digits.
std::string Hex4(std::uint16_t vendorId, bool upper) {
  // Eight bytes hold the four digits and the terminator.
  char text[8];
  std::snprintf(text, sizeof text, upper ? "%04X" : "%04x", static_cast<unsigned>(vendorId));
  return text;
}

TEST(ProductIdsForClassTest, FlagsAppendTheirProductsInTableOrder) {
  struct Case {
    std::uint32_t flags;
    std::vector<std::uint16_t> products;
  };
  const Case cases[] = {
      {0, {}},
      {kClassNormal, {2}},
      {kClassUpdateMode, {6, 14}},
      {kClassAll, {2, 6, 14}},
      {kClassProduct6, {6}},
      {0xFFFFFFFF, {2, 13, 15, 6, 14, 5, 6}},
      {kClassProduct6 | kClassProduct5 | kClassProduct15, {15, 5, 6}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProductIdsForClass(c.flags), c.products) << std::hex << c.flags;
  }
}

TEST(ClassifyDeviceChangeTest, MakerInterfacesArriveAndLeaveOthersAreOther) {
  // Any entry of kMakerVendorIds would do; this test uses the one at index 2.
  const std::uint16_t maker = kMakerVendorIds[2];
  const std::string upper = "\\\\?\\HID#VID_" + Hex4(maker, true) + "&PID_0002#7&1b&0&0000";
  const std::string lower = "/dev/hidraw3 vid_" + Hex4(maker, false) + "&pid_0002";
  const std::string foreign = "HID#VID_046D&PID_C52B";
  struct Case {
    const char* what;
    std::uint32_t event;
    std::uint32_t deviceType;
    std::string name;
    int expected;
  };
  const Case cases[] = {
      {"arrival", kDeviceArrival, kDeviceTypeInterface, upper, kChangeArrival},
      {"removal", kDeviceRemoveComplete, kDeviceTypeInterface, upper, kChangeRemoval},
      {"lower-case path", kDeviceArrival, kDeviceTypeInterface, lower, kChangeArrival},
      {"query-remove event", 0x8001, kDeviceTypeInterface, upper, kChangeOther},
      {"remove-pending event", 0x8003, kDeviceTypeInterface, upper, kChangeOther},
      {"other vendor", kDeviceArrival, kDeviceTypeInterface, foreign, kChangeOther},
      {"volume header", kDeviceArrival, 2, upper, kChangeOther},
      {"empty name", kDeviceArrival, kDeviceTypeInterface, "", kChangeOther},
      {"vendor without prefix", kDeviceArrival, kDeviceTypeInterface,
       "HID#" + Hex4(maker, true) + "&PID_0002", kChangeOther},
  };
  for (const Case& c : cases) {
    const DeviceInterfaceBroadcast header{c.deviceType, c.name};
    EXPECT_EQ(ClassifyDeviceChange(c.event, &header), c.expected) << c.what;
  }
  // A null header yields other.
  EXPECT_EQ(ClassifyDeviceChange(kDeviceArrival, nullptr), kChangeOther);
}

TEST(ClassifyDeviceChangeTest, EveryMakerVendorIdCounts) {
  // Each vendor ID in the table has to be recognised, not just the one the previous test used.
  for (const std::uint16_t vendorId : kMakerVendorIds) {
    const DeviceInterfaceBroadcast header{kDeviceTypeInterface,
                                          "HID#VID_" + Hex4(vendorId, true) + "&PID_000E"};
    EXPECT_EQ(ClassifyDeviceChange(kDeviceArrival, &header), kChangeArrival) << vendorId;
  }
}

}  // namespace
}  // namespace lf
