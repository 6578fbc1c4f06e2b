// Writing an update file (a single-block firmware package) for an emulated monitor, as the
// maker's packaging would: sub-image 1 as test firmware that carries its version words,
// sub-images 2 and 3 as patterned loader images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result_codes.h"
#include "sim/monitor_config.h"
#include "updatefile/update_objects.h"

namespace lf::test {

// The firmware of one package: which sub-images it has and what they hold.
struct PackagePlan {
  std::optional<sim::VersionWords> image1Version;  // sub-image 1 as test firmware
  std::uint32_t image1Length = 3000;
  std::uint32_t image2Length = 0;  // 0: no sub-image 2
  std::uint32_t image3Length = 0;
  std::uint32_t loaderStart = 4096;
  std::string targetVersion;  // empty: formed from image1Version, "00000" when absent
};

// A package with all three sub-images; sub-image 1 sets version words A and C to 10005 and
// 10007 and keeps B (target version "100050000010007").
PackagePlan ThreeImagePackage();

struct SubImageBytes {
  std::vector<std::uint8_t> bytes;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

struct WrittenPackage {
  std::map<int, SubImageBytes> images;  // by sub-image id
  std::string targetVersion;
};

// The package for the model, with one block for the monitor's version text.
CUpdatePackage BuildPackage(const std::string& model, const std::string& monitorVersion,
                            const PackagePlan& plan, WrittenPackage* written);

// Serialises and encodes a package to a file.
ResultCode SavePackageFile(const std::filesystem::path& path, const CUpdatePackage& package);

// BuildPackage and SavePackageFile in one.
ResultCode WritePackageFile(const std::filesystem::path& path, const std::string& model,
                            const std::string& monitorVersion, const PackagePlan& plan,
                            WrittenPackage* written);

// Bytes 0..n-1 of a pattern that differs from block to block and never repeats within a
// 64 KiB stretch, so a misplaced chunk or block shows.
std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint8_t seed);

// The version words as a 15-digit version text.
std::string VersionText(const sim::VersionWords& words);

}  // namespace lf::test
