// The details of a refused file's message: the file-check worker hands over what it found,
// and the detail lines name it (both models, the block keys against the monitor's version,
// the broken rule, why the file cannot be opened); a communication error names the device
// node and the system's error number.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/hid/transport_failure.h"
#include "session/result_detail.h"
#include "tests/transfer/update_bench.h"
#include "text/text_catalogue.h"
#include "updatefile/file_check_thread.h"

namespace lf {
namespace {

using test::PackagePlan;
using test::UpdateBench;

// Unlike a plain owner, it also keeps the FileFindings the check hands over, which DetailsOfCheck
// puts into the detail context. The package handle is dropped because only the refusal text is
// checked here.
class FindingsOwner : public FileCheckOwner {
 public:
  std::string MonitorModelName() override { return model; }
  std::string MonitorVersionText() override { return version; }
  void SetFileResult(ResultCode code) override { result = code; }
  void SetUpdateFile(FileHandle) override {}
  void SetFileFindings(FileFindings found) override { findings = std::move(found); }

  std::string model;
  std::string version;
  ResultCode result = kResultOk;
  FileFindings findings;
};

// Fixes the text language to English so the expected English phrases can be found, and clears it
// afterwards so later tests do not inherit it.
class RefusalDetailsTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextLanguage(TextLanguage::kEnglish); }
  void TearDown() override { ClearTextLanguage(); }
};

// Runs the check on its worker thread and waits for it to finish. It then turns the verdict, the
// path, the model, the version and the check's findings into detail lines joined by newlines, and
// passes the verdict back through result.
std::string DetailsOfCheck(const std::filesystem::path& path, const std::string& model,
                           const std::string& version, ResultCode* result) {
  FindingsOwner owner;
  owner.model = model;
  owner.version = version;
  CFileThread worker;
  worker.SetOwner(&owner);
  worker.SetPath(path);
  EXPECT_TRUE(worker.Resume());
  while (worker.IsRunning()) {
    std::this_thread::yield();
  }
  *result = owner.result;
  // The findings come only from what the worker handed over; with no SetFileFindings call they
  // stay default-constructed.
  const ResultDetailContext context{path.string(), model, version, owner.findings};
  return JoinDetailLines(ResultDetailLines(owner.result, context), "\n");
}

TEST_F(RefusalDetailsTest, NameWhatWasWrongWithTheFile) {
  UpdateBench bench;
  PackagePlan plan;
  plan.image1Version = sim::VersionWords{10005, 0, 0};
  const std::filesystem::path file = bench.WritePackage(plan);
  const std::string version = bench.monitor().GetVersionDigits(1);
  const std::filesystem::path folder = file.parent_path();
  const std::filesystem::path reversed = folder / "reversed.pnu";
  PackagePlan reversedPlan = test::ThreeImagePackage();
  reversedPlan.image3Length = 100;  // its region would end below its start
  test::WrittenPackage written;
  ASSERT_EQ(test::WritePackageFile(reversed, "KT304A", version, reversedPlan, &written), kResultOk);
  const std::filesystem::path garbage = folder / "garbage.pnu";
  std::ofstream(garbage) << "not an update file";

  struct Case {
    const char* what;
    std::filesystem::path path;
    std::string model;
    std::string version;
    ResultCode expected;
    std::vector<std::string> named;  // each must appear in the details
  };
  // The package's block key is the monitor's real version, so "no block" must name that key next
  // to the version the monitor reported. For "already applied", the target from version words
  // {10005, 0, 0} is "100050000000000", and it must appear beside the monitor's version.
  const Case cases[] = {
      {"another model",
       file,
       "PV410",
       version,
       kErrModelMismatch,
       {"model KT304A", "this monitor is PV410"}},
      {"no block for the version",
       file,
       "KT304A",
       "100011000110003",
       kErrNoFittingBlock,
       {version, "this monitor's version is 100011000110003"}},
      {"already applied",
       file,
       "KT304A",
       "100051000110003",
       kErrAlreadyApplied,
       {"100050000000000", "100051000110003"}},
      {"a package rule broken",
       reversed,
       "KT304A",
       version,
       kErrChecksum,
       {"sub-image 3", "region"}},
      {"not an update file", garbage, "KT304A", version, kErrChecksum, {"checksum"}},
      {"missing", folder / "missing.pnu", "KT304A", version, kErrCannotOpen, {"does not exist"}},
      {"a folder", folder, "KT304A", version, kErrCannotOpen, {"is a folder"}},
      {"a device node", "/dev/zero", "KT304A", version, kErrCannotOpen, {"not a regular file"}},
  };
  // The existing folder and /dev/zero are both refused as kErrCannotOpen, yet each gets its own
  // wording, apart from the wording for a missing path.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResultCode result = kResultOk;
    const std::string details = DetailsOfCheck(c.path, c.model, c.version, &result);
    EXPECT_EQ(result, c.expected);
    // Every case's details must contain the "Result code: " line with the expected code's text and
    // a "File: " line with the checked path.
    char number[11];
    FormatResultCode(c.expected, number);
    EXPECT_NE(details.find(std::string("Result code: ") + number), std::string::npos) << details;
    EXPECT_NE(details.find("File: " + c.path.string()), std::string::npos) << details;
    for (const std::string& part : c.named) {
      EXPECT_NE(details.find(part), std::string::npos) << part << " in:\n" << details;
    }
  }
}

// The noted failure is remembered outside the context: an empty ResultDetailContext still yields
// "/dev/hidraw7: error 5" for kErrNoResponse, EIO being 5 on Linux.
TEST_F(RefusalDetailsTest, CommunicationErrorNamesTheDeviceNodeAndErrno) {
  hid::NoteTransportFailure("/dev/hidraw7", EIO);
  const std::string details =
      JoinDetailLines(ResultDetailLines(kErrNoResponse, ResultDetailContext{}), "\n");
  EXPECT_NE(details.find("/dev/hidraw7: error 5"), std::string::npos) << details;
  // A file's refusal is no communication error: the device is not named there.
  const std::string fileDetails =
      JoinDetailLines(ResultDetailLines(kErrModelMismatch, ResultDetailContext{}), "\n");
  // With the same failure still noted, a model mismatch does not name the device.
  EXPECT_EQ(fileDetails.find("/dev/hidraw7"), std::string::npos) << fileDetails;
  // Forgetting the failure removes it from later no-response details, and it also keeps the noted
  // failure from reaching other tests.
  hid::ForgetTransportFailure();
  const std::string forgotten =
      JoinDetailLines(ResultDetailLines(kErrNoResponse, ResultDetailContext{}), "\n");
  EXPECT_EQ(forgotten.find("/dev/hidraw7"), std::string::npos) << forgotten;
}

}  // namespace
}  // namespace lf
