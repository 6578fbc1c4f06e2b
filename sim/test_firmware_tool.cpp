// sim-test-firmware VERSION LENGTH OUT: writes a sub-image 1 for the emulated monitor that
// carries VERSION (three five-digit groups, "00000" keeping the monitor's word), LENGTH
// bytes long, for packing into an update file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/test_firmware.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: sim-test-firmware VERSION LENGTH OUT\n"
               "  VERSION  15 digits, e.g. 100200000010030\n"
               "  LENGTH   image length in bytes, 16 to 16777216\n");
  return 2;
}

// Writes the whole file under a temporary name beside it, then renames it into place.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string temporary = path + ".tmp";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return Usage();
  }
  lf::sim::VersionWords version;
  char* end = nullptr;
  errno = 0;
  unsigned long long length = std::strtoull(argv[2], &end, 10);
  if (!lf::sim::ParseVersionText(argv[1], &version) || errno != 0 || end == argv[2] || *end != 0 ||
      length < lf::sim::kTestFirmwareHeaderLength || length > (1u << 24)) {
    return Usage();
  }
  if (!WriteFile(argv[3], lf::sim::BuildTestFirmware(version, length))) {
    std::fprintf(stderr, "sim-test-firmware: cannot write %s: %s\n", argv[3], std::strerror(errno));
    return 1;
  }
  return 0;
}
