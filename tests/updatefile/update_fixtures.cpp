/*
 * Implements the file helpers for the update-file tests: a temporary folder that removes itself,
 * whole-file byte reads and writes, and SaveObject, which serialises an update object and encodes
 * it into a file in such a folder. The folder's constructor and SaveObject report failure by
 * throwing std::runtime_error, not by result codes.
 */
#include "tests/updatefile/update_fixtures.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "updatefile/container.h"

namespace lf::testing {

TempFolder::TempFolder() {
  // mkdtemp replaces the trailing XXXXXX in place, so after the call the pattern string holds the
  // created folder's name.
  std::string pattern = (std::filesystem::temp_directory_path() / "lf-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path SaveObject(const TempFolder& folder, const std::string& name,
                                 const UpdateObject& object) {
  std::vector<std::uint8_t> plain;
  if (Failed(SerialiseUpdateObject(object, &plain)) || Failed(EncodeFile(plain, folder / name))) {
    throw std::runtime_error("cannot write " + name);
  }
  return folder / name;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace lf::testing
