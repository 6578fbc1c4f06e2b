/*
 * Checks the verdict CheckUpdateFile gives for files saved into a temporary folder: packages, a
 * single-image file, a state record and a path that does not exist. Each is checked against a
 * monitor model and version. Each case uses a fresh store and a handle preset to 42. On success
 * the handle must name an item of kind 16 that holds sub-image 3; on failure the handle must still
 * be 42. A second test reuses one store to show that loading a state record a second time gives a
 * different error.
 */
#include "updatefile/file_check.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/updatefile/update_fixtures.h"
#include "updatefile/update_file_store.h"

namespace lf {
namespace {

using testing::MakePackage;
using testing::MakeRecord;
using testing::SaveObject;
using testing::TempFolder;

// A package whose loader sub-images hold the image from address 0 up to their region's
// end, as the transfer sends them.
CUpdatePackage PackageFor(const std::vector<std::string>& keys, const std::string& target,
                          const std::string& model = "KT301A") {
  CUpdatePackage package = MakePackage(keys, model);
  package.targetVersion = testing::Field16(target);
  // Every sub-image of every block is rewritten so its region runs from 0 up to the payload size
  // minus 1, with the end inclusive: a 10-byte payload gets start 0 and end 9.
  for (auto& [key, block] : package.blocks) {
    for (auto& [id, image] : block.images) {
      image.start = 0;
      image.end = image.PayloadSize() - 1;
    }
  }
  return package;
}

// One row of the verdict table: the file to check, the monitor's model and version as passed to
// CheckUpdateFile, and the result expected.
struct Case {
  const char* name;
  std::string file;
  std::string model;
  std::string version;
  ResultCode code;
};

TEST(FileCheck, VerdictOfEveryStep) {
  TempFolder folder;
  SaveObject(folder, "single.pnu", PackageFor({"000010000000000"}, "000020000300000"));
  SaveObject(folder, "multi.pnu",
             PackageFor({"000010000000000", "000020000000000"}, "000030000000000"));
  SaveObject(folder, "groups13.pnu", PackageFor({"000000000000000"}, "000020000000009"));
  SaveObject(folder, "open.pnu", PackageFor({"000000000000000"}, "000000000000000"));
  CImageFile image;
  image.model = "KT301A";
  image.text = "V1.00";
  image.image = testing::MakeSubImage(1, 10);
  SaveObject(folder, "image.pnu", image);
  SaveObject(folder, "record.pnu", MakeRecord());
  CUpdatePackage reversed = PackageFor({"000010000000000"}, "000020000300000");
  // Moving sub-image 3's start to 0x1000 puts it above the end that PackageFor set, so only this
  // region is malformed while model and key still fit.
  reversed.blocks.begin()->second.images.at(3).start = 0x1000;
  SaveObject(folder, "reversed.pnu", reversed);
  // Versions are 15 characters read as three five-character groups. A group of zeros in a key or
  // target is open and matches any value. For example, target 00002|00000|00009 against monitor
  // 00002|55555|00009 counts as already applied, while 00008 in the last group fits. The model is
  // compared exactly and by case, so a monitor model that only starts with the file's model is
  // refused.
  const Case cases[] = {
      // A file the transfer could never carry out is broken, whatever the monitor.
      {"region ends below its start", "reversed.pnu", "KT301A", "000010000100001", kErrChecksum},
      {"broken and for another model", "reversed.pnu", "KT309Z", "", kErrChecksum},
      {"fits", "single.pnu", "KT301A", "000010000100001", kResultOk},
      {"no block fits", "single.pnu", "KT301A", "000020000100001", kErrNoFittingBlock},
      {"model in lower case", "single.pnu", "kt301a", "000010000100001", kErrModelMismatch},
      {"file model a prefix of the monitor's", "single.pnu", "KT301A-X", "000010000100001",
       kErrModelMismatch},
      {"already applied", "single.pnu", "KT301A", "000020000300000", kErrAlreadyApplied},
      {"groups 1 and 3 equal, 2 open", "groups13.pnu", "KT301A", "000025555500009",
       kErrAlreadyApplied},
      {"group 3 differs", "groups13.pnu", "KT301A", "000025555500008", kResultOk},
      {"open target never refuses", "open.pnu", "KT301A", "000000000000000", kResultOk},
      {"empty version", "single.pnu", "KT301A", "", kErrFailed},
      {"14-character version", "single.pnu", "KT301A", "00001000010000", kErrFailed},
      {"kind 32 extracts", "multi.pnu", "KT301A", "000020000100001", kResultOk},
      {"kind 32 without fit", "multi.pnu", "KT301A", "000040000100001", kErrNoFittingBlock},
      {"single-image file", "image.pnu", "KT301A", "000010000100001", kErrNotFound},
      {"state record", "record.pnu", "KT301A", "000010000100001", kErrNotFound},
      {"missing file", "none.pnu", "KT301A", "000010000100001", kErrCannotOpen},
  };
  for (const Case& c : cases) {
    // A fresh store for each case, so nothing loaded by one case can change the next one's
    // verdict.
    CUpdateFileStore store;
    FileHandle handle{42};
    EXPECT_EQ(CheckUpdateFile(store, folder / c.file, c.model, c.version, &handle), c.code)
        << c.name;
    // Even for the two-block file the handle's item 0 starts with kind 16: the check hands back
    // the one block that fits, not the whole package.
    if (c.code == kResultOk) {
      std::array<std::uint8_t, 2> kind{};
      ASSERT_EQ(store.GetFileItem(0, kind.data(), kind.size(), handle), kResultOk) << c.name;
      EXPECT_EQ(kind[0], 16) << c.name;
      EXPECT_TRUE(store.HasFileItem(3, handle)) << c.name;
    } else {
      // 42 is a sentinel; any failing step must return before writing the handle.
      EXPECT_EQ(handle, FileHandle{42}) << c.name << ": handle kept on failure";
    }
  }
}

// One store sees the same record twice. The first call reports kErrNotFound, and the second
// returns kErrBackupLoaded, so the first call left the record loaded in the store.
TEST(FileCheck, ASecondStateRecordFailsAtLoading) {
  TempFolder folder;
  SaveObject(folder, "record.pnu", MakeRecord());
  CUpdateFileStore store;
  FileHandle handle{};
  EXPECT_EQ(CheckUpdateFile(store, folder / "record.pnu", "KT301A", "000010000100001", &handle),
            kErrNotFound);
  EXPECT_EQ(CheckUpdateFile(store, folder / "record.pnu", "KT301A", "000010000100001", &handle),
            kErrBackupLoaded);
}

}  // namespace
}  // namespace lf
