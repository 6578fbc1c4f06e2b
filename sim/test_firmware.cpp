/*
 * Builds and reads a 16-byte test-firmware header made of the magic in bytes 0–7, three
 * little-endian version words in bytes 8–13, and a check word in bytes 14–15. BuildTestFirmware
 * and ParseTestFirmwareHeader share the offsets and NegativeByteSum, so a header one builds passes
 * the other's checks. ParseVersionText turns a 15-digit text into the words BuildTestFirmware
 * takes.
 */
#include "sim/test_firmware.h"

#include <algorithm>

namespace lf::sim {
namespace {

// The version words start right after the eight magic bytes: a at 8, b at 10, c at 12.
constexpr std::size_t kWordsOffset = 8;
// The check word covers bytes 0–13 only, so it never includes itself.
constexpr std::size_t kCheckOffset = 14;

// Low byte first: 0x1234 is stored as 0x34 then 0x12.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t GetWord(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}

}  // namespace

std::uint16_t NegativeByteSum(std::span<const std::uint8_t> bytes) {
  std::uint32_t sum = 0;
  for (std::uint8_t byte : bytes) {
    sum += byte;
  }
  // Unsigned wraparound keeps the result in range: a sum of 0x0103 gives 0xFEFD, and 0x0103 +
  // 0xFEFD = 0x10000, which is 0 modulo 65536. An empty span gives 0.
  return static_cast<std::uint16_t>((0u - sum) & 0xFFFFu);
}

std::vector<std::uint8_t> BuildTestFirmware(const VersionWords& version, std::size_t length) {
  // A length below 16 is raised to the header length, so the header writes below always stay
  // inside the vector.
  std::vector<std::uint8_t> image(std::max(length, kTestFirmwareHeaderLength));
  for (std::size_t i = kTestFirmwareHeaderLength; i < image.size(); ++i) {
    image[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
  }
  std::copy(kTestFirmwareMagic.begin(), kTestFirmwareMagic.end(), image.begin());
  PutWord(image, kWordsOffset, version.a);
  PutWord(image, kWordsOffset + 2, version.b);
  PutWord(image, kWordsOffset + 4, version.c);
  // The check is computed last, over the magic and words already in place. Changing any of bytes
  // 0–13 afterwards would make ParseTestFirmwareHeader reject the image.
  PutWord(image, kCheckOffset,
          NegativeByteSum(std::span<const std::uint8_t>(image).first(kCheckOffset)));
  return image;
}

std::optional<VersionWords> ParseTestFirmwareHeader(std::span<const std::uint8_t> image) {
  if (image.size() < kTestFirmwareHeaderLength ||
      !std::equal(kTestFirmwareMagic.begin(), kTestFirmwareMagic.end(), image.begin())) {
    return std::nullopt;
  }
  if (GetWord(image, kCheckOffset) != NegativeByteSum(image.first(kCheckOffset))) {
    return std::nullopt;
  }
  return VersionWords{GetWord(image, kWordsOffset), GetWord(image, kWordsOffset + 2),
                      GetWord(image, kWordsOffset + 4)};
}

bool ParseVersionText(std::string_view text, VersionWords* version) {
  if (text.size() != 15) {
    return false;
  }
  std::uint32_t words[3] = {0, 0, 0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
    // i / 5 picks the group. "100200000010030" splits into "10020", "00000" and "10030", giving
    // 10020, 0 and 10030. 32-bit words hold up to 99999 until the check below.
    words[i / 5] = words[i / 5] * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  // "99999" is rejected here. *version is written only after every check has passed, so a failed
  // parse leaves it unchanged.
  if (words[0] > 0xFFFF || words[1] > 0xFFFF || words[2] > 0xFFFF) {
    return false;
  }
  *version = {static_cast<std::uint16_t>(words[0]), static_cast<std::uint16_t>(words[1]),
              static_cast<std::uint16_t>(words[2])};
  return true;
}

}  // namespace lf::sim
