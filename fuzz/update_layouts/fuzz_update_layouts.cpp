// Any plaintext through the layout parsers. Whatever parses must serialise and parse again
// to the same bytes: the writer and the reader agree on every layout.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "updatefile/update_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> plain(data, size);
  lf::UpdateObject object;
  if (lf::Failed(lf::ParseUpdateObject(plain, &object))) {
    return 0;
  }
  std::vector<std::uint8_t> written;
  if (lf::Failed(lf::SerialiseUpdateObject(object, &written))) {
    std::abort();  // a parsed object must always be writable
  }
  lf::UpdateObject again;
  std::vector<std::uint8_t> rewritten;
  if (lf::Failed(lf::ParseUpdateObject(written, &again)) ||
      lf::Failed(lf::SerialiseUpdateObject(again, &rewritten)) || rewritten != written) {
    std::abort();
  }
  return 0;
}
