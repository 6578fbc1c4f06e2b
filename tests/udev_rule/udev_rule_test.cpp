// The udev rule the package installs: every interface the program may open (each maker
// vendor ID with each product ID discovery looks for, in normal and update mode) is given
// to the user at the seat, and nothing else is.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "build_settings.h"
#include "discovery/device_class.h"

namespace lf {
namespace {

using IdPair = std::pair<std::uint16_t, std::uint16_t>;  // vendor, product

struct Assignment {
  std::string op;
  std::string value;
};

// One rule line as key -> (operator, value); nullopt when a part is not of the form
// KEY op "value".
std::optional<std::multimap<std::string, Assignment>> ParseRule(const std::string& line) {
  static const std::regex part(
      R"re(^\s*([A-Z_]+(?:\{[^}]*\})?)\s*(==|!=|\+=|-=|:=|=)\s*"([^"]*)"\s*$)re");
  std::multimap<std::string, Assignment> rule;
  std::stringstream in(line);
  std::string text;
  while (std::getline(in, text, ',')) {
    std::smatch m;
    if (!std::regex_match(text, m, part)) {
      return std::nullopt;
    }
    rule.emplace(m[1], Assignment{m[2], m[3]});
  }
  return rule;
}

// The alternatives of a udev match value "a|b|c" as 16-bit hex IDs; empty when one is not.
std::vector<std::uint16_t> HexAlternatives(const std::string& value) {
  std::vector<std::uint16_t> ids;
  std::stringstream in(value);
  std::string id;
  while (std::getline(in, id, '|')) {
    if (!std::regex_match(id, std::regex("[0-9a-f]{4}"))) {
      return {};
    }
    ids.push_back(static_cast<std::uint16_t>(std::stoul(id, nullptr, 16)));
  }
  return ids;
}

std::string Only(const std::multimap<std::string, Assignment>& rule, const std::string& key,
                 const std::string& op) {
  const auto [first, last] = rule.equal_range(key);
  if (first == last || std::next(first) != last || first->second.op != op) {
    return {};
  }
  return first->second.value;
}

// The (vendor, product) pairs the rule file grants: lines that match hidraw by USB vendor
// and product and add the uaccess tag. Any other line fails the test.
std::set<IdPair> GrantedPairs(std::istream& in) {
  std::set<IdPair> granted;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.front() == '#') {
      continue;
    }
    SCOPED_TRACE(line);
    const auto rule = ParseRule(line);
    if (!rule) {
      ADD_FAILURE() << "not a udev rule line";
      continue;
    }
    EXPECT_EQ(rule->size(), 4u);
    EXPECT_EQ(Only(*rule, "SUBSYSTEM", "=="), "hidraw");
    EXPECT_EQ(Only(*rule, "TAG", "+="), "uaccess");
    const auto vendors = HexAlternatives(Only(*rule, "ATTRS{idVendor}", "=="));
    const auto products = HexAlternatives(Only(*rule, "ATTRS{idProduct}", "=="));
    EXPECT_FALSE(vendors.empty());
    EXPECT_FALSE(products.empty());
    for (const std::uint16_t vendor : vendors) {
      for (const std::uint16_t product : products) {
        granted.emplace(vendor, product);
      }
    }
  }
  return granted;
}

TEST(UdevRuleTest, GrantsEveryMakerInterfaceInBothModesAndNothingElse) {
  std::set<IdPair> expected;
  for (const std::uint16_t vendor : kMakerVendorIds) {
    for (const std::uint16_t product : ProductIdsForClass(0xFFFFFFFFu)) {
      expected.emplace(vendor, product);
    }
  }
  // The loader's products must be there, or an update loses the monitor when it switches.
  for (const std::uint16_t product : ProductIdsForClass(kClassUpdateMode)) {
    EXPECT_TRUE(expected.contains({kMakerVendorIds[0], product}));
  }

  std::ifstream file(LF_UDEV_RULE);
  ASSERT_TRUE(file) << LF_UDEV_RULE;
  EXPECT_EQ(GrantedPairs(file), expected);
}

}  // namespace
}  // namespace lf
