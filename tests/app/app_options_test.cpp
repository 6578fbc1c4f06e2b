// The program's command line: a file named on its own is the update file wherever it
// stands, a state file comes only as --emulated=STATE_FILE; --help and --version end the
// program at once with their text on standard output, a usage error with status 2 and its
// reason on standard error.
#include "app/app_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace lf {
namespace {

// The result of one parse: status is empty when the program should go on, and out and err hold
// what the parser wrote.
struct Parsed {
  std::optional<int> status;
  AppOptions options;
  std::string out;
  std::string err;
};

Parsed Parse(const std::vector<const char*>& arguments) {
  // The program name is supplied as argv[0], so each case lists only its arguments.
  std::vector<const char*> argv{"lumaflash"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  Parsed parsed;
  std::ostringstream out;
  std::ostringstream err;
  // The parser writes to the streams it is given, which lets the test capture both outputs.
  parsed.status =
      ParseAppOptions(static_cast<int>(argv.size()), argv.data(), &parsed.options, out, err);
  parsed.out = out.str();
  parsed.err = err.str();
  return parsed;
}

TEST(AppOptionsTest, EachCommandLineGivesItsOptions) {
  // stateFiles lists one entry per --emulated in order: a bare --emulated gives an empty string,
  // and --emulated=S gives "S".
  const struct Case {
    std::vector<const char*> arguments;
    std::string file;
    bool emulated;
    std::vector<std::string> stateFiles;
  } cases[] = {
      {{}, "", false, {}},
      {{"X.pnu"}, "X.pnu", false, {}},
      {{"--emulated"}, "", true, {""}},
      {{"--emulated", "X.pnu"}, "X.pnu", true, {""}},
      {{"X.pnu", "--emulated"}, "X.pnu", true, {""}},
      {{"--emulated=S"}, "", true, {"S"}},
      {{"--emulated=S", "X.pnu"}, "X.pnu", true, {"S"}},
      {{"X.pnu", "--emulated=/tmp/a b"}, "X.pnu", true, {"/tmp/a b"}},
      {{"--emulated=a/S", "X.pnu", "--emulated=b/S"}, "X.pnu", true, {"a/S", "b/S"}},
      {{"--", "--emulated"}, "--emulated", false, {}},
  };
  // Every case must parse with no status and no output. After "--", an argument such as
  // "--emulated" is taken as the file name.
  for (const Case& c : cases) {
    std::string line;
    for (const char* argument : c.arguments) {
      line += std::string(" ") + argument;
    }
    // On failure the trace shows the whole command line, e.g. "lumaflash --emulated=S X.pnu".
    SCOPED_TRACE("lumaflash" + line);
    const Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.status, std::nullopt) << parsed.err;
    EXPECT_EQ(parsed.options.file, c.file);
    EXPECT_EQ(parsed.options.emulated, c.emulated);
    EXPECT_EQ(parsed.options.stateFiles, c.stateFiles);
    EXPECT_EQ(parsed.out, "");
    EXPECT_EQ(parsed.err, "");
  }
  // --twin=FILE sets twin alone and leaves emulated false.
  const Parsed twin = Parse({"--twin=monitor.json", "X.pnu"});
  EXPECT_EQ(twin.status, std::nullopt) << twin.err;
  EXPECT_EQ(twin.options.twin, "monitor.json");
  EXPECT_EQ(twin.options.file, "X.pnu");
  EXPECT_FALSE(twin.options.emulated);
}

TEST(AppOptionsTest, HelpVersionAndUsageErrorsEndTheProgram) {
  // A status of 0 comes with its text on standard output. A status of 2 comes with its reason on
  // standard error, e.g. a second file named by "Y.pnu", or --twin used with --emulated or without
  // a value.
  const struct Case {
    std::vector<const char*> arguments;
    int status;
    // Text that standard output, or else standard error, must contain.
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, kVersionText, ""}, {{"--help"}, 0, "--emulated[=STATE_FILE]", ""},
      {{"-h", "X.pnu"}, 0, "FILE.pnu", ""}, {{"--frobnicate"}, 2, "", "--frobnicate"},
      {{"X.pnu", "Y.pnu"}, 2, "", "Y.pnu"},
      {{"--twin=R.json", "--emulated"}, 2, "", "--twin"},
      {{"--twin"}, 2, "", "--twin"},
  };
  for (const Case& c : cases) {
    // Only the first argument is traced, which is enough to tell these cases apart.
    SCOPED_TRACE(c.arguments.front());
    const Parsed parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.status, c.status);
    // An empty expected text means that stream must stay empty, not just go unchecked.
    if (c.out.empty()) {
      EXPECT_EQ(parsed.out, "");
    } else {
      EXPECT_NE(parsed.out.find(c.out), std::string::npos) << parsed.out;
    }
    if (c.err.empty()) {
      EXPECT_EQ(parsed.err, "");
    } else {
      EXPECT_NE(parsed.err.find(c.err), std::string::npos) << parsed.err;
    }
  }
}

}  // namespace
}  // namespace lf
