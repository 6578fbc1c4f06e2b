// pnutool as a user runs it: the real executable on real files.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/updatefile/run_tool.h"
#include "tests/updatefile/update_fixtures.h"
#include "updatefile/container.h"
#include "updatefile/layouts.h"

namespace lf {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RunTool;
using testing::TempFolder;
using testing::ToolRun;
using testing::WriteBytes;

// Runs the executable named by LF_PNUTOOL_PATH with `args` and returns its exit code and both
// outputs.
ToolRun Pnutool(const std::vector<std::string>& args) {
  return RunTool(LF_PNUTOOL_PATH, args);
}

// The temporary stream closes at the end of the statement, so the text is on disk before the tool
// runs.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// A manifest with two blocks and three payload files in `folder`.
std::filesystem::path WriteManifest(const TempFolder& folder, const std::string& extra = "") {
  // In block 000020000000000, sub-image 1 spans 0x100 to 0x4E7, which is 1000 addresses and
  // matches a.bin's 1000 bytes. Sub-image 3 spans 0 to 199, matching b.bin's 200 bytes. Addresses
  // may be hex strings or numbers. `extra` is spliced in before the closing "]}", so a caller can
  // add blocks.
  WriteBytes(folder / "a.bin", Bytes(1000, 1));
  WriteBytes(folder / "b.bin", Bytes(200, 2));
  WriteText(folder / "m.json", R"({"model": "KT302A", "target_version": "000030000000000",
    "blocks": [
      {"key": "000020000000000", "sub_images": [
        {"id": 1, "duration": 30, "start": "0x100", "end": "0x4E7", "payload": "a.bin"},
        {"id": 3, "duration": 2, "start": 0, "end": 199, "payload": "b.bin"}]},
      {"key": "000010000000000", "sub_images": [
        {"id": 1, "duration": 30, "start": 0, "end": 999, "payload": "a.bin"}]})" +
                                   extra + "]}");
  return folder / "m.json";
}

// Each case is a usage error: no command, an unknown one, too few or too many operands, or an
// unknown option. Each must exit with 2 and print "usage:" to standard error.
TEST(Pnutool, UsageErrorsExitWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"decrypt", "only-one"},
      {"encrypt", "a", "b", "c"},
      {"inspect", "f", "--bogus"},
      {"inspect"},
      {"pack", "m.json"},
  };
  for (const auto& args : cases) {
    const ToolRun run = Pnutool(args);
    EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
    EXPECT_NE(run.err.find("usage:"), std::string::npos);
  }
}

// 13 plaintext bytes come back as 16, the last three zero. Both the tool and DecodeFile must give
// that same padded result.
TEST(Pnutool, EncryptThenDecryptGivesThePaddedPlaintext) {
  TempFolder folder;
  WriteBytes(folder / "plain", Bytes(13, 7));
  ASSERT_EQ(Pnutool({"encrypt", folder / "plain", folder / "x.pnu"}).exitCode, 0);
  std::vector<std::uint8_t> decoded;
  ASSERT_EQ(DecodeFile(folder / "x.pnu", &decoded), kResultOk);
  ASSERT_EQ(Pnutool({"decrypt", folder / "x.pnu", folder / "back"}).exitCode, 0);
  std::vector<std::uint8_t> expected = Bytes(13, 7);
  expected.resize(16, 0);
  EXPECT_EQ(ReadBytes(folder / "back"), expected);
  EXPECT_EQ(decoded, expected);
}

// The error text starts with the ten-character code and a space, which the eleven-character prefix
// checks. A missing file and a folder both give 0x80000011. A file too short to hold the format
// and an empty one give 0x80000012. A plaintext whose first byte is 2 encrypts fine but is refused
// by inspect.
TEST(Pnutool, FailuresPrintTheCodeAndExitWithOne) {
  TempFolder folder;
  WriteBytes(folder / "empty", {});
  WriteBytes(folder / "broken.pnu", {0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8});
  std::vector<std::uint8_t> kindTwo(16, 0);
  kindTwo[0] = 2;
  ASSERT_EQ(EncodeFile(kindTwo, folder / "kind2.pnu"), kResultOk);
  const struct {
    std::vector<std::string> args;
    const char* code;
  } cases[] = {
      {{"decrypt", folder / "missing", folder / "o"}, "0x80000011"},
      {{"decrypt", folder / "broken.pnu", folder / "o"}, "0x80000012"},
      {{"decrypt", folder / "empty", folder / "o"}, "0x80000012"},
      {{"encrypt", folder / "empty", folder / "o"}, "0x80000014"},
      {{"inspect", folder / "kind2.pnu"}, "0x80000001"},
      {{"inspect", folder.path(), "--json"}, "0x80000011"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Pnutool(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args[0] << ' ' << c.args[1];
    EXPECT_EQ(run.err.substr(0, 11), std::string(c.code) + " ") << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // None of the failing runs may leave the output file "o" behind.
  EXPECT_FALSE(std::filesystem::exists(folder / "o")) << "no output after a failure";
}

// A package of two blocks inspects as kind 32. Blocks are listed by ascending key, so the
// manifest's second block, 000010000000000, comes first. blocks[1] is 000020000000000, whose first
// sub-image starts at 0x100.
TEST(Pnutool, PackThenInspectShowsEveryField) {
  TempFolder folder;
  ASSERT_EQ(Pnutool({"pack", WriteManifest(folder), folder / "p.pnu"}).exitCode, 0);
  const ToolRun run = Pnutool({"inspect", folder / "p.pnu", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["kind"], 32);
  EXPECT_EQ(json["model"], "KT302A");
  EXPECT_EQ(json["target_version"], "000030000000000");
  ASSERT_EQ(json["blocks"].size(), 2u);
  EXPECT_EQ(json["blocks"][0]["key"], "000010000000000") << "ascending key order";
  const nlohmann::json image = json["blocks"][1]["sub_images"][0];
  EXPECT_EQ(image["id"], 1);
  EXPECT_EQ(image["duration"], 30);
  EXPECT_EQ(image["start"], 0x100);
  EXPECT_EQ(image["end"], 0x4E7);
  EXPECT_EQ(image["payload_size"], 1000);
  EXPECT_EQ(json["blocks"][1]["sub_images"][1]["id"], 3);

  const ToolRun text = Pnutool({"inspect", folder / "p.pnu"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("model: \"KT302A\""), std::string::npos) << text.out;
  // The text form prints addresses as eight hex digits.
  EXPECT_NE(text.out.find("start: 0x00000100"), std::string::npos) << text.out;
}

// A manifest with a single "sub_image" builds kind 1, which carries text instead of a target
// version. A "blocks" manifest with one block builds kind 16, not 32.
TEST(Pnutool, PackBuildsSingleImageFilesAndKind16) {
  TempFolder folder;
  WriteBytes(folder / "img.bin", Bytes(64, 3));
  WriteText(folder / "one.json", R"({"model": "TS930", "text": "V1.00",
    "sub_image": {"id": 2, "duration": 5, "start": 0, "end": 63, "payload": "img.bin"}})");
  ASSERT_EQ(Pnutool({"pack", folder / "one.json", folder / "i.pnu"}).exitCode, 0);
  const nlohmann::json image =
      nlohmann::json::parse(Pnutool({"inspect", folder / "i.pnu", "--json"}).out);
  EXPECT_EQ(image["kind"], 1);
  EXPECT_EQ(image["sub_image_id"], 2);
  EXPECT_EQ(image["text"], "V1.00");
  EXPECT_EQ(image["payload_size"], 64);

  WriteText(folder / "single.json", R"({"model": "TS930", "target_version": "000010000100001",
    "blocks": [{"key": "000000000000000", "sub_images": [
      {"id": 2, "duration": 5, "start": 0, "end": 63, "payload": "img.bin"}]}]})");
  ASSERT_EQ(Pnutool({"pack", folder / "single.json", folder / "s.pnu"}).exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(Pnutool({"inspect", folder / "s.pnu", "--json"}).out)["kind"],
            16);
}

// A serialised and encoded state record inspects as kind 256. Only the model and block are set
// here, so serial, stage and both settings come from MakeRecord.
TEST(Pnutool, InspectShowsStateRecords) {
  TempFolder folder;
  CMonitorStateRecord record = testing::MakeRecord("HN520");
  record.block = testing::MakeBlock("000010000000000", {1});
  std::vector<std::uint8_t> plain;
  ASSERT_EQ(SerialiseStateRecord(record, &plain), kResultOk);
  ASSERT_EQ(EncodeFile(plain, folder / ".backup"), kResultOk);
  const ToolRun run = Pnutool({"inspect", folder / ".backup", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  EXPECT_EQ(json["kind"], 256);
  EXPECT_EQ(json["model"], "HN520");
  EXPECT_EQ(json["serial"], "SN123456");
  EXPECT_EQ(json["stage"], 100);
  EXPECT_EQ(json["setting_b8"], 1);
  EXPECT_EQ(json["setting_22"], 0x1234);
  EXPECT_EQ(json["block"]["sub_images"][0]["payload_size"], 140);
}

// A file's texts never reach the terminal as controls: C0 (ESC), DEL and C1 (CSI).
TEST(Pnutool, InspectEscapesControlsInTheFilesTexts) {
  TempFolder folder;
  CMonitorStateRecord record = testing::MakeRecord("HN520");
  // ESC with "]0;", then DEL, then the two-byte UTF-8 form of CSI. None may appear raw in the text
  // output, while the field name still must.
  record.serial = "\x1b]0;\x7f\xc2\x9b";
  testing::SaveObject(folder, ".backup", record);
  const ToolRun run = Pnutool({"inspect", folder / ".backup"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string_view control : {"\x1b", "\x7f", "\xc2\x9b"}) {
    EXPECT_EQ(run.out.find(control), std::string::npos) << run.out;
  }
  EXPECT_NE(run.out.find("serial"), std::string::npos) << run.out;
}

// Monitor kind 1 with stage 300 is refused as a broken file, 0x80000012, rather than shown.
TEST(Pnutool, InspectRefusesAnInconsistentBackupRecord) {
  TempFolder folder;
  CMonitorStateRecord record = testing::MakeRecord();
  record.monitorKind = 1;
  record.stage = 300;
  testing::SaveObject(folder, ".backup", record);
  const ToolRun run = Pnutool({"inspect", folder / ".backup"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err.substr(0, 10), "0x80000012") << run.err;
}

// check exits with 0 whatever the verdict and reports the result as a code. block_key and
// target_version are null whenever no block is chosen. Versions beginning 00002 and 00001 each
// pick their own block. A version beginning 00005 gives 0x8000000C. A version whose first group
// equals the target's 00003 gives 0x80000024. Another model gives 0x80000005.
TEST(Pnutool, CheckReportsTheVerdictAndExitsWithZero) {
  TempFolder folder;
  ASSERT_EQ(Pnutool({"pack", WriteManifest(folder), folder / "p.pnu"}).exitCode, 0);
  const struct {
    std::string file;
    std::string model;
    std::string version;
    std::string result;
    nlohmann::json key;
  } cases[] = {
      {"p.pnu", "KT302A", "000020000400004", "0x00000000", "000020000000000"},
      {"p.pnu", "KT302A", "000010000400004", "0x00000000", "000010000000000"},
      {"p.pnu", "KT302A", "000050000400004", "0x8000000C", nullptr},
      {"p.pnu", "KT302A", "000030000400004", "0x80000024", nullptr},
      {"p.pnu", "KT301A", "000020000400004", "0x80000005", nullptr},
  };
  for (const auto& c : cases) {
    const ToolRun run =
        Pnutool({"check", folder / c.file, "--model", c.model, "--version", c.version, "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json json = nlohmann::json::parse(run.out);
    EXPECT_EQ(json["result"], c.result) << c.version;
    EXPECT_EQ(json["block_key"], c.key) << c.version;
    EXPECT_EQ(json["target_version"],
              c.key.is_null() ? nlohmann::json(nullptr) : nlohmann::json("000030000000000"));
  }
  const ToolRun text =
      Pnutool({"check", folder / "p.pnu", "--model", "KT302A", "--version", "000020000400004"});
  EXPECT_EQ(text.exitCode, 0);
  EXPECT_NE(text.out.find("result: \"0x00000000\""), std::string::npos) << text.out;
  // Missing --version, missing --model, a missing file operand, and a repeated --model each exit
  // with 2 before any file is read.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check", "f", "--model", "KT302A"},
        {"check", "f", "--version", "000020000400004"},
        {"check", "--model", "KT302A", "--version", "x"},
        {"check", "f", "--model", "A", "--model", "B", "--version", "x"}}) {
    EXPECT_EQ(Pnutool(args).exitCode, 2);
  }
}

// "-" is standard output: the bytes go there and no file named "-" appears.
TEST(Pnutool, DashWritesToStandardOutput) {
  TempFolder folder;
  const std::vector<std::uint8_t> plain = Bytes(20, 7);
  WriteBytes(folder / "plain", plain);
  // Asserting that no "-" exists in the current directory beforehand makes the final check mean
  // something.
  const std::filesystem::path dash = std::filesystem::current_path() / "-";
  ASSERT_FALSE(std::filesystem::exists(dash));
  const ToolRun encrypted = Pnutool({"encrypt", folder / "plain", "-"});
  ASSERT_EQ(encrypted.exitCode, 0) << encrypted.err;
  const std::vector<std::uint8_t> file(encrypted.out.begin(), encrypted.out.end());
  // 20 bytes need three 8-byte cipher blocks, 24 bytes, after the 2-byte checksum: 26 in all.
  EXPECT_EQ(file.size(), 2u + 24u) << "checksum and three cipher blocks";
  WriteBytes(folder / "x.pnu", file);
  const ToolRun decrypted = Pnutool({"decrypt", folder / "x.pnu", "-"});
  ASSERT_EQ(decrypted.exitCode, 0) << decrypted.err;
  std::vector<std::uint8_t> back(decrypted.out.begin(), decrypted.out.end());
  // Trims the zero padding back to the 20 plaintext bytes.
  back.resize(plain.size());
  EXPECT_EQ(back, plain);
  EXPECT_FALSE(std::filesystem::exists(dash));
}

TEST(Pnutool, CheckNamesTheRuleABrokenPackageBreaks) {
  TempFolder folder;
  CUpdatePackage package = testing::MakePackage({"000010000000000"}, "KT302A");
  package.blocks.begin()->second.images.erase(2);
  // Sub-image 2 is erased, and the region of sub-image 3 is made to end one address below its
  // start.
  CSubImage& image = package.blocks.begin()->second.images.at(3);
  image.start = 0x3000;
  image.end = 0x2FFF;
  testing::SaveObject(folder, "reversed.pnu", package);
  const ToolRun run = Pnutool({"check", folder / "reversed.pnu", "--model", "KT302A", "--version",
                               "000010000400004", "--json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json json = nlohmann::json::parse(run.out);
  // The broken package is a verdict, not a failure: exit 0, result 0x80000012, and `broken` names
  // the block, the sub-image and the rule.
  EXPECT_EQ(json["result"], "0x80000012");
  EXPECT_EQ(json["broken"], "block 000010000000000, sub-image 3: its region ends below its start");
}

TEST(Pnutool, PackRefusesBadManifests) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "inner");
  WriteBytes(folder / "secret", Bytes(10, 1));
  WriteBytes(folder / "inner" / "ok.bin", Bytes(10, 1));
  WriteBytes(folder / "inner" / "empty.bin", {});
  std::filesystem::create_symlink(folder / "secret", folder / "inner" / "link.bin");
  // The first block's payload path varies. The second block always uses ok.bin and takes key2 as
  // its key, so passing the first block's key makes a repeated key.
  auto manifest = [](const std::string& model, const std::string& payload,
                     const std::string& key2 = "000020000000000") {
    return R"({"model": ")" + model + R"(", "target_version": "000030000000000", "blocks": [
      {"key": "000010000000000", "sub_images": [{"id": 1, "duration": 1, "start": 0,
       "end": 9, "payload": ")" +
           payload + R"("}]},
      {"key": ")" +
           key2 + R"(", "sub_images": [{"id": 1, "duration": 1, "start": 0,
       "end": 9, "payload": "ok.bin"}]}]})";
  };
  // One block with one sub-image whose id and region are given.
  auto loader = [](const std::string& region, const std::string& target = "000030000000000") {
    // ok.bin holds 10 bytes, so a region 0 to 99 is longer than its payload.
    return R"({"model": "KT301A", "target_version": ")" + target +
           R"(", "blocks": [{"key": "000010000000000", "sub_images": [{)" + region +
           R"(, "duration": 1, "payload": "ok.bin"}]}]})";
  };
  const struct {
    const char* name;
    std::string text;
    const char* code;
  } cases[] = {
      {"not JSON", "{", "0x80000001"},
      {"neither blocks nor sub_image", R"({"model": "KT301A"})", "0x80000001"},
      {"parent folder", manifest("KT301A", "../secret"), "0x80000001"},
      {"absolute path", manifest("KT301A", (folder / "secret").string()), "0x80000001"},
      {"symlink out of the folder", manifest("KT301A", "link.bin"), "0x80000001"},
      {"missing payload", manifest("KT301A", "nope.bin"), "0x80000011"},
      {"empty payload", manifest("KT301A", "empty.bin"), "0x80000001"},
      {"unsupported model", manifest("XX100", "ok.bin"), "0x80000001"},
      {"model too long", manifest("KT301A-0123456789", "ok.bin"), "0x80000001"},
      {"repeated key", manifest("KT301A", "ok.bin", "000010000000000"), "0x80000001"},
      {"sub-image id 4",
       R"({"model": "KT301A", "text": "x", "sub_image": {"id": 4, "duration": 1, "start": 0,
          "end": 1, "payload": "ok.bin"}})",
       "0x80000001"},
      {"negative address",
       R"({"model": "KT301A", "text": "x", "sub_image": {"id": 1, "duration": 1, "start": -1,
          "end": 1, "payload": "ok.bin"}})",
       "0x80000001"},
      // Packages the transfer could never carry out are broken files.
      {"region ends below its start", loader(R"("id": 3, "start": 9, "end": 0)"), "0x80000012"},
      {"payload shorter than its region", loader(R"("id": 2, "start": 0, "end": 99)"),
       "0x80000012"},
      {"address beyond 24 bits", loader(R"("id": 2, "start": "0x1000000", "end": "0x1000009")"),
       "0x80000012"},
      {"target version of letters", loader(R"("id": 2, "start": 0, "end": 9)", "ABCDE0000000000"),
       "0x80000012"},
      {"no block", R"({"model": "KT301A", "target_version": "000030000000000", "blocks": []})",
       "0x80000012"},
  };
  for (const auto& c : cases) {
    // The manifest lives in "inner", and payload paths are taken from there. "../secret", an
    // absolute path, and a link to a file outside "inner" are all refused with 0x80000001, while a
    // payload that is simply missing gives 0x80000011.
    WriteText(folder / "inner" / "m.json", c.text);
    const ToolRun run = Pnutool({"pack", folder / "inner" / "m.json", folder / "out.pnu"});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.err.substr(0, 10), c.code) << c.name << ": " << run.err;
    // Checked for every case, so no failing pack may leave a partial output file.
    EXPECT_FALSE(std::filesystem::exists(folder / "out.pnu")) << c.name;
  }
}

// Command-line mistakes name what is wrong and exit with 2; a file that cannot be read is a
// failure (1) for check as for inspect, not a verdict.
TEST(Pnutool, CommandLineMistakesNameTheOptionAndMissingFilesFail) {
  // The version must be exactly 15 decimal digits, so 14, 16, or a "0x" prefix are usage errors
  // naming --version. A file that cannot be read exits with 1 and its code, for check as for
  // inspect.
  TempFolder folder;
  ASSERT_EQ(Pnutool({"pack", WriteManifest(folder), folder / "p.pnu"}).exitCode, 0);
  const std::string file = (folder / "p.pnu").string();
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* named;
  } cases[] = {
      {{"inspect", file, "--bogus"}, 2, "--bogus"},
      {{"pack", "--json", "m.json", "out.pnu"}, 2, "--json"},
      {{"check", file, "--model", "KT302A", "--version", "00002000040000"}, 2, "--version"},
      {{"check", file, "--model", "KT302A", "--version", "0000200004000041"}, 2, "--version"},
      {{"check", file, "--model", "KT302A", "--version", "0x0020000400004"}, 2, "--version"},
      {{"check", file, "--model", "KT302A"}, 2, "--version"},
      {{"check", (folder / "none.pnu").string(), "--model", "KT302A", "--version",
        "000020000400004"},
       1,
       "0x80000011"},
      {{"inspect", (folder / "none.pnu").string()}, 1, "0x80000011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.named);
    const ToolRun run = Pnutool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // --help or -h anywhere, even after other operands, prints help to standard output and exits
  // with 0.
  for (const std::vector<std::string>& asked : {std::vector<std::string>{"--help"},
                                                {"-h"},
                                                {"check", "--help"},
                                                {"pack", "-h"},
                                                {"decrypt", "in.pnu", "--help"}}) {
    SCOPED_TRACE(asked.back());
    const ToolRun help = Pnutool(asked);
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos) << help.out;
  }
}

// A manifest's mistakes are told as what they are.
TEST(Pnutool, PackSaysWhatIsWrongWithTheManifest) {
  TempFolder folder;
  WriteBytes(folder / "ok.bin", Bytes(10, 1));
  {
    // Larger than any update file may be; sparse, so it costs no disk.
    std::ofstream(folder / "huge.bin").close();
    // 300 MiB of length with no data written.
    std::filesystem::resize_file(folder / "huge.bin", 300u * 1024u * 1024u);
  }
  auto manifest = [](const std::string& target, const std::string& id, const std::string& payload) {
    return R"({"model": "KT301A", "target_version": ")" + target +
           R"(", "blocks": [{"key": "000010000000000", "sub_images": [{"id": )" + id +
           R"(, "duration": 1, "start": 0, "end": 9, "payload": ")" + payload + R"("}]}]})";
  };
  const struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"sub-image id 0", manifest("000030000000000", "0", "ok.bin"), "from 1 to 3"},
      {"14-digit target", manifest("00003000000000", "1", "ok.bin"), "15 decimal digits"},
      {"300 MiB payload", manifest("000030000000000", "1", "huge.bin"),
       "more than an update file may hold"},
      {"missing payload", manifest("000030000000000", "1", "nope.bin"), "cannot be read (missing"},
      {"payload name with a title change", manifest("000030000000000", "1", "\\u001b]0;x.bin"),
       "\\x1B]0;x.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(folder / "m.json", c.text);
    const ToolRun run = Pnutool({"pack", folder / "m.json", folder / "out.pnu"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // Checked for every case, not only the one with an ESC in its name.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "no control reaches the terminal";
  }
}

}  // namespace
}  // namespace lf
