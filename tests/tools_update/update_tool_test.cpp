// lumaflash-update as a user runs it: the real executable, copied into a temporary folder
// so that its backup file lands there, on the emulated monitor, with the sample update
// file the build packs and with update files written by pnutool.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/result_codes.h"
#include "text/text_catalogue.h"
#include "text/text_format.h"

namespace {

namespace fs = std::filesystem;

// The version the emulated monitor reports after the sample update: the sample's target
// "100100000010010" with the unchanged middle word taken from the monitor (10001).
constexpr const char* kSampleResultVersion = "10010-10001-10010";

struct ToolRun {
  int exitCode = -1;
  std::string output;  // standard output and standard error together
};

class UpdateToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "lf-update-tool-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    tool_ = folder_ / "lumaflash-update";
    fs::copy_file(LF_UPDATE_TOOL, tool_);
  }

  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  ToolRun Run(const std::string& arguments, const std::string& language = "en") {
    const std::string command =
        "env LANGUAGE=" + language + " '" + tool_.string() + "' " + arguments + " 2>&1";
    ToolRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
      return run;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
      run.output.append(buffer, n);
    }
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }

  // An update file for another model, packed by pnutool from a manifest of our own.
  fs::path OtherModelFile() {
    const fs::path dir = folder_ / "other";
    fs::create_directory(dir);
    std::ofstream(dir / "main.bin", std::ios::binary) << std::string(1024, '\x5A');
    std::ofstream(dir / "manifest.json")
        << R"({"model": "KT305A", "target_version": "100100000010010", "blocks": [)"
        << R"({"key": "100021000110003", "sub_images": [{"id": 1, "duration": 40, )"
        << R"("start": "0x0", "end": "0x3FF", "payload": "main.bin"}]}]})";
    const fs::path file = folder_ / "other.pnu";
    const std::string command = std::string("'") + LF_PNUTOOL + "' pack '" +
                                (dir / "manifest.json").string() + "' '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return file;
  }

  bool BackupLeft() const { return fs::exists(folder_ / ".backup"); }

  fs::path folder_;
  fs::path tool_;
};

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

std::string CompleteText(lf::TextLanguage language) {
  return lf::FormatText(lf::LoadText(501, language), {std::string_view(kSampleResultVersion)});
}

TEST_F(UpdateToolTest, SampleUpdatesTheEmulatedMonitorInEitherLanguage) {
  const struct {
    const char* language;
    lf::TextLanguage catalogue;
  } cases[] = {{"en", lf::TextLanguage::kEnglish}, {"ja", lf::TextLanguage::kJapanese}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const ToolRun run = Run("--emulated " + Quoted(LF_SAMPLE_PNU), c.language);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find(CompleteText(c.catalogue)), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("emulated monitor"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("virtual minutes"), std::string::npos) << run.output;
    EXPECT_FALSE(BackupLeft());
  }
}

TEST_F(UpdateToolTest, RefusedFilesEndWithTheirMessageAndCode) {
  const struct {
    const char* name;
    fs::path file;
    int textId;
    const char* code;
  } cases[] = {
      {"another model", OtherModelFile(), 552, "0x80000005"},
      {"missing file", folder_ / "missing.pnu", 550, "0x80000011"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = Run("--emulated " + Quoted(c.file));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string message =
        lf::LoadText(static_cast<std::uint16_t>(c.textId), lf::TextLanguage::kEnglish);
    EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(c.code), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(CompleteText(lf::TextLanguage::kEnglish)), std::string::npos);
    // The run changed setting 54 and recorded it; closing puts it back and removes the file.
    EXPECT_FALSE(BackupLeft());
  }
}

TEST_F(UpdateToolTest, UsageErrorsExitWithTwo) {
  for (const char* arguments : {"", "--emulated", "--frobnicate x.pnu", "a.pnu b.pnu"}) {
    SCOPED_TRACE(arguments);
    const ToolRun run = Run(arguments);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("usage: lumaflash-update"), std::string::npos) << run.output;
    EXPECT_FALSE(BackupLeft());
  }
}

}  // namespace
