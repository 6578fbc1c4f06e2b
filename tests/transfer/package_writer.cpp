/*
 * Builds update packages in memory from a PackagePlan and writes them out as encoded update files.
 * MakeImages turns the plan into per-sub-image bytes. BuildPackage wraps those bytes in a single
 * firmware block keyed by the monitor's version text, and copies the images and target version
 * into the caller's WrittenPackage so tests can compare against them later. SavePackageFile
 * serialises the package and encodes it to disk; WritePackageFile chains the two. PatternBytes
 * supplies the loader payloads and VersionText the 15-digit target text.
 */
#include "tests/transfer/package_writer.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "sim/test_firmware.h"
#include "updatefile/container.h"
#include "updatefile/update_object.h"

namespace lf::test {

namespace {

// Takes the vector by value, so the shared payload owns its own bytes and the source vector is
// left untouched.
PayloadBytes Share(std::vector<std::uint8_t> bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Sub-image 1 is present only when the plan has version words. Sub-images 2 and 3 are present only
// for a nonzero length. Both loader images get the same loaderStart, and their end is length - 1
// whatever the start is. For example, image3Length 100 with start 4096 gives end 99, a region that
// ends below its start.
std::map<int, SubImageBytes> MakeImages(const PackagePlan& plan) {
  std::map<int, SubImageBytes> images;
  if (plan.image1Version) {
    images[1].bytes = sim::BuildTestFirmware(*plan.image1Version, plan.image1Length);
  }
  const std::uint32_t loaderLengths[] = {plan.image2Length, plan.image3Length};
  for (int id = 2; id <= 3; ++id) {
    const std::uint32_t length = loaderLengths[id - 2];
    if (length > 0) {
      SubImageBytes& image = images[id];
      // The seed is id * 40, i.e. 80 for sub-image 2 and 120 for sub-image 3, so the two loader
      // payloads differ byte for byte.
      image.bytes = PatternBytes(length, static_cast<std::uint8_t>(id * 40));
      image.start = plan.loaderStart;
      image.end = length - 1;
    }
  }
  return images;
}

}  // namespace

PackagePlan ThreeImagePackage() {
  PackagePlan plan;
  plan.image1Version = sim::VersionWords{10005, 0, 10007};
  plan.image1Length = 2000;
  plan.image2Length = 7000;
  plan.image3Length = 5000;
  return plan;
}

// Byte i is (i * 7) xor (i >> 8) xor (i >> 16) xor seed, cut to 8 bits. For seed 80, byte 0 is 80
// and byte 1 is 7 xor 80 = 87.
std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) {
    bytes[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 8) ^ (i >> 16) ^ seed);
  }
  return bytes;
}

// Each word is zero-padded to five digits, so {10005, 0, 10007} gives "100050000010007". The
// buffer holds the 15 digits plus the terminator.
std::string VersionText(const sim::VersionWords& words) {
  char text[16];
  std::snprintf(text, sizeof text, "%05u%05u%05u", unsigned{words.a}, unsigned{words.b},
                unsigned{words.c});
  return text;
}

CUpdatePackage BuildPackage(const std::string& model, const std::string& monitorVersion,
                            const PackagePlan& plan, WrittenPackage* written) {
  written->images = MakeImages(plan);
  written->targetVersion = plan.targetVersion;
  // With no target version in the plan, the target comes from sub-image 1's words, or is 15 zeros
  // when the plan has no sub-image 1.
  if (written->targetVersion.empty()) {
    written->targetVersion =
        plan.image1Version ? VersionText(*plan.image1Version) : "000000000000000";
  }
  CFirmwareBlock block;
  // The block key is the monitor's version text with one NUL character appended.
  block.key = monitorVersion + std::string(1, '\0');
  for (const auto& [id, image] : written->images) {
    CSubImage sub;
    sub.id = static_cast<std::uint16_t>(id);
    // The duration is 10 per id: 10, 20 and 30 for sub-images 1 to 3.
    sub.duration = static_cast<std::uint16_t>(10 * id);
    sub.start = image.start;
    sub.end = image.end;
    sub.payload = Share(image.bytes);
    block.images[sub.id] = sub;
  }
  CUpdatePackage package;
  package.model = model;
  package.targetVersion = written->targetVersion;
  package.blocks[block.key] = block;
  return package;
}

// When serialising fails, its code is returned and nothing is encoded to the path; otherwise the
// result is EncodeFile's.
ResultCode SavePackageFile(const std::filesystem::path& path, const CUpdatePackage& package) {
  std::vector<std::uint8_t> plain;
  const ResultCode code = SerialiseUpdateObject(UpdateObject{package}, &plain);
  return code == kResultOk ? EncodeFile(plain, path) : code;
}

ResultCode WritePackageFile(const std::filesystem::path& path, const std::string& model,
                            const std::string& monitorVersion, const PackagePlan& plan,
                            WrittenPackage* written) {
  return SavePackageFile(path, BuildPackage(model, monitorVersion, plan, written));
}

}  // namespace lf::test
