/*
 * Builds and splits the interface paths "node" and "node#N". Collection 0 never gets a suffix, so
 * each collection has exactly one spelling.
 */
#include "platform/linux/interface_path.h"

#include <charconv>

namespace lf::hid {

std::string MakeInterfacePath(const std::string& node, int collection) {
  return collection == 0 ? node : node + "#" + std::to_string(collection);
}

bool SplitInterfacePath(const std::string& path, std::string* node, int* collection) {
  // rfind takes the last '#', so a '#' earlier in the path stays part of the node.
  const std::size_t hash = path.rfind('#');
  if (hash == std::string::npos) {
    *node = path;
    *collection = 0;
    return !path.empty();
  }
  const char* first = path.data() + hash + 1;
  const char* last = path.data() + path.size();
  int value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // "#", "#0", "#-1" and "#2x" are all rejected, because collection 0 is written with no suffix.
  if (error != std::errc{} || end != last || first == last || value < 1) {
    return false;
  }
  *node = path.substr(0, hash);
  *collection = value;
  return !node->empty();
}

}  // namespace lf::hid
