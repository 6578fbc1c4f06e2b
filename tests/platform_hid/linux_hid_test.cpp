// The Linux bus's own pieces that need no HID device: interface paths, the interface text
// built from a HID_ID, and refusal to open anything that is not a hidraw node.
#include <gtest/gtest.h>

#include "platform/hid/hid_bus.h"
#include "platform/linux/hidraw_transport.h"
#include "platform/linux/interface_path.h"
#include "platform/linux/udev_hid_bus.h"
#include "platform/linux/usb_version.h"

namespace lf::hid {
namespace {

// Collection 0 is the bare node and any other collection adds "#n". Split therefore refuses an
// explicit "#0", along with signs, trailing characters, an empty number and an empty node, so each
// path has one form.
TEST(InterfacePathTest, NodeAndCollectionRoundTrip) {
  EXPECT_EQ(MakeInterfacePath("/dev/hidraw3", 0), "/dev/hidraw3");
  EXPECT_EQ(MakeInterfacePath("/dev/hidraw3", 2), "/dev/hidraw3#2");
  const struct {
    const char* path;
    bool ok;
    const char* node;
    int collection;
  } cases[] = {
      {"/dev/hidraw3", true, "/dev/hidraw3", 0},
      {"/dev/hidraw3#1", true, "/dev/hidraw3", 1},
      {"/dev/hidraw3#12", true, "/dev/hidraw3", 12},
      {"/dev/hidraw3#0", false, "", 0},
      {"/dev/hidraw3#-1", false, "", 0},
      {"/dev/hidraw3#1x", false, "", 0},
      {"/dev/hidraw3#", false, "", 0},
      {"#1", false, "", 0},
      {"", false, "", 0},
  };
  for (const auto& c : cases) {
    std::string node;
    // The collection starts at -1 so that a success that never writes it shows up as a mismatch.
    int collection = -1;
    EXPECT_EQ(SplitInterfacePath(c.path, &node, &collection), c.ok) << c.path;
    // The outputs are checked only for accepted paths; what a refused split leaves in them is not
    // checked.
    if (c.ok) {
      EXPECT_EQ(node, c.node) << c.path;
      EXPECT_EQ(collection, c.collection) << c.path;
    }
  }
}

// The vendor and product come from the second and third colon fields, keeping their last four hex
// digits in upper case. For example, "0000046d" gives 046D. Text that does not parse, and null,
// give an empty string.
TEST(InterfaceTextTest, BuiltFromTheHidIdWithUpperCaseHex) {
  EXPECT_EQ(InterfaceTextFromHidId("0003:00001D50:00000002"), "VID_1D50&PID_0002");
  EXPECT_EQ(InterfaceTextFromHidId("0005:0000046d:0000b010"), "VID_046D&PID_B010");
  EXPECT_EQ(InterfaceTextFromHidId("garbage"), "");
  EXPECT_EQ(InterfaceTextFromHidId(nullptr), "");
}

// The monitor in update mode shows itself by release number 40000 (0x9C40); sysfs gives the
// number as four hex digits and a line end.
TEST(UsbVersionTest, BcdDeviceTextIsReadAsHex) {
  // Accepted text is one to four hex digits in either case with at most one trailing newline. Five
  // digits, a 0x prefix, a sign, a leading space, a non-hex digit and a second newline are all
  // refused.
  const struct {
    const char* text;
    std::optional<std::uint16_t> value;
  } cases[] = {
      {"0100\n", 0x0100},
      {"9c40\n", 40000},
      {"9C40", 40000},
      {"ffff\n", 0xFFFF},
      {"7", 7},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"10000\n", std::nullopt},
      {"0x10", std::nullopt},
      {"-1", std::nullopt},
      {" 100", std::nullopt},
      {"12g4", std::nullopt},
      {"0100\n\n", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseBcdDevice(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(HidrawTransportTest, OpensOnlyHidrawNodes) {
  // Character devices such as /dev/null, regular files and missing paths all give null.
  for (const char* path : {"/dev/null", "/dev/zero", "/etc/hostname", "/nonexistent/hidraw0"}) {
    EXPECT_EQ(HidrawTransport::Open(path, 0), nullptr) << path;
  }
  UdevHidBus bus;
  // The bus also refuses a relative path and a collection suffix that is not a number.
  for (const char* path : {"/dev/null", "relative/hidraw0", "/dev/hidraw0#x", "/etc/hostname"}) {
    EXPECT_EQ(bus.Open(path), nullptr) << path;
  }
}

// Installing null brings back the bus that GetHidBus returned before, which on Linux is a
// UdevHidBus.
TEST(HidBusTest, AnInstalledBusReplacesThePlatformBusUntilRemoved) {
  HidBus& platform = GetHidBus();
  UdevHidBus other;
  InstallHidBus(&other);
  EXPECT_EQ(&GetHidBus(), &other);
  InstallHidBus(nullptr);
  EXPECT_EQ(&GetHidBus(), &platform);
  EXPECT_NE(dynamic_cast<UdevHidBus*>(&platform), nullptr);
}

}  // namespace
}  // namespace lf::hid
