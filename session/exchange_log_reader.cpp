/*
 * Parses an exchange log line by line into runs. Each line with a format field starts a new
 * LoggedRun through ReadHeader, and every other line goes to one StepReader, which turns list,
 * open, get and set lines into steps of the latest run. The helpers Field, Number, Text, Bytes and
 * Result each fetch and check one field and throw BadField naming it. ReadExchangeLog catches any
 * exception from a line and stops at that first damaged line, reporting the path and line number.
 * StepReader keeps the last descriptor seen for each path across all runs, because an open line
 * may omit a descriptor that did not change.
 */
#include "session/exchange_log_reader.h"

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "session/exchange_log.h"
#include "session/hex_text.h"

namespace lf {

namespace {

using nlohmann::json;

// What a damaged line is refused with: the field, and what is wrong with it.
struct BadField : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The reference points into line and stays valid only while line lives.
const json& Field(const json& line, const char* name) {
  const auto found = line.find(name);
  if (found == line.end()) {
    throw BadField(std::string("\"") + name + "\" is missing");
  }
  return *found;
}

// The range check runs on the int64 value before get<T>, so a number outside T is refused instead
// of wrapping: a collection of 300 fails the 0 to 255 check. Non-integers such as 1.5 or "5" are
// refused too.
template <typename T>
T Number(const json& line, const char* name, T low, T high) {
  const json& value = Field(line, name);
  if (!value.is_number_integer() || value.get<std::int64_t>() < static_cast<std::int64_t>(low) ||
      value.get<std::int64_t>() > static_cast<std::int64_t>(high)) {
    throw BadField(std::string("\"") + name + "\" is not a whole number from " +
                   std::to_string(low) + " to " + std::to_string(high));
  }
  return value.get<T>();
}

std::string Text(const json& line, const char* name) {
  const json& value = Field(line, name);
  if (!value.is_string()) {
    throw BadField(std::string("\"") + name + "\" is not a text");
  }
  return value.get<std::string>();
}

// FromHex refuses an odd length or a character that is not a hex digit.
std::vector<std::uint8_t> Bytes(const json& line, const char* name) {
  const auto bytes = FromHex(Text(line, name));
  if (!bytes) {
    throw BadField(std::string("\"") + name + "\" is not hex bytes");
  }
  return *bytes;
}

hid::TransferResult Result(const json& line) {
  hid::TransferResult result{};
  if (!TransferResultFromWord(Text(line, "result"), &result)) {
    throw BadField("\"result\" is not ok, failed, not-connected or timeout");
  }
  return result;
}

// Only format, version, tool, monitor and file are read, so tool_version and started are passed
// over; any monitor word other than "emulated" counts as real.
LoggedRun ReadHeader(const json& line) {
  if (Text(line, "format") != kExchangeLogFormat) {
    throw BadField(std::string("\"format\" is not ") + kExchangeLogFormat);
  }
  if (Number<int>(line, "version", 0, 1000) != kExchangeLogVersion) {
    throw BadField("\"version\" is not " + std::to_string(kExchangeLogVersion));
  }
  LoggedRun run;
  run.tool = Text(line, "tool");
  run.emulated = Text(line, "monitor") == "emulated";
  if (line.contains("file")) {
    const json& file = line["file"];
    if (!file.is_object()) {
      throw BadField("\"file\" is not an object");
    }
    run.fileName = Text(file, "name");
    // The file size is accepted from 0 through UINT32_MAX.
    run.fileSize = Number<std::uintmax_t>(file, "size", 0, UINT32_MAX);
    run.fileSha256 = Text(file, "sha256");
  }
  return run;
}

class StepReader {
 public:
  // Adds the line's step to run (nothing for the lines a replay does not need).
  void Read(const json& line, int number, LoggedRun* run) {
    // Note lines only mark the run as capped and monitor lines are skipped; neither adds a step.
    const std::string op = Text(line, "op");
    LoggedStep step;
    step.line = number;
    if (op == "list") {
      step.kind = LoggedStep::Kind::kList;
      const json& paths = Field(line, "paths");
      if (!paths.is_array()) {
        throw BadField("\"paths\" is not a list");
      }
      for (const json& path : paths) {
        if (!path.is_string()) {
          throw BadField("\"paths\" holds something other than a text");
        }
        step.paths.push_back(path.get<std::string>());
      }
    } else if (op == "open") {
      ReadOpen(line, &step);
    } else if (op == "get" || op == "set") {
      ReadExchange(line, op == "set", &step);
    } else if (op == "note") {
      run->capped = true;
      return;
    } else if (op == "monitor") {
      return;
    } else {
      throw BadField("\"op\" is not list, open, get, set, monitor or note");
    }
    run->steps.push_back(std::move(step));
  }

 private:
  void ReadOpen(const json& line, LoggedStep* step) {
    step->kind = LoggedStep::Kind::kOpen;
    hid::OpenedInterface& opened = step->interface;
    opened.path = Text(line, "path");
    // A line without result counts as opened because the writer adds result only for a failed
    // open; any word other than "ok" also counts as failed.
    step->opened = !line.contains("result") || Text(line, "result") == "ok";
    if (!step->opened) {
      return;
    }
    opened.handle = Number<int>(line, "handle", 1, INT32_MAX);
    opened.attributes.vendorId = Number<std::uint16_t>(line, "vendor", 0, UINT16_MAX);
    opened.attributes.productId = Number<std::uint16_t>(line, "product", 0, UINT16_MAX);
    opened.attributes.versionNumber = Number<std::uint16_t>(line, "version_number", 0, UINT16_MAX);
    opened.collection = Number<int>(line, "collection", 0, 255);
    // A descriptor on this line replaces the stored one for the path; without one, the path's last
    // descriptor is reused, and a path with none stored is refused.
    if (line.contains("descriptor")) {
      descriptors_[opened.path] = Bytes(line, "descriptor");
    }
    const auto known = descriptors_.find(opened.path);
    if (known == descriptors_.end()) {
      throw BadField("\"descriptor\" is missing (this path was not opened before)");
    }
    opened.descriptor = known->second;
  }

  static void ReadExchange(const json& line, bool set, LoggedStep* step) {
    step->kind = set ? LoggedStep::Kind::kSet : LoggedStep::Kind::kGet;
    hid::FeatureExchange& exchange = step->exchange;
    exchange.set = set;
    exchange.handle = Number<int>(line, "handle", 1, INT32_MAX);
    exchange.reportId = Number<std::uint8_t>(line, "id", 0, 255);
    exchange.data = Bytes(line, "data");
    exchange.result = Result(line);
    // A set's length is its data's size because the writer logs none. A get's data may be shorter
    // than its length but not longer: length 64 with 70 bytes of data is refused.
    exchange.length = set ? exchange.data.size() : Number<std::size_t>(line, "length", 1, 65536);
    if (!set && exchange.data.size() > exchange.length) {
      throw BadField("\"data\" is longer than \"length\"");
    }
    if (set && exchange.data.empty()) {
      throw BadField("\"data\" is empty");
    }
    // n is range-checked but not compared with earlier exchanges.
    step->number = Number<std::uint64_t>(line, "n", 1, INT64_MAX);
    step->phase = Text(line, "phase");
    step->stage = Number<int>(line, "stage", 0, INT32_MAX);
  }

  std::map<std::string, std::vector<std::uint8_t>> descriptors_;
};

}  // namespace

bool ReadExchangeLog(const std::filesystem::path& path, std::vector<LoggedRun>* runs,
                     std::string* error) {
  // On false, runs keeps what was read before the damaged line.
  runs->clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path.string() + ": cannot be read";
    return false;
  }
  StepReader steps;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    try {
      // With exceptions off, parse returns a discarded value for text that is not JSON, including
      // a blank line, and this becomes a BadField.
      const json line = json::parse(text, nullptr, false);
      if (line.is_discarded() || !line.is_object()) {
        throw BadField("not a JSON object");
      }
      // A format key alone marks a header, and ReadHeader refuses a wrong format or version; each
      // run appended to the file therefore starts its own LoggedRun.
      if (line.contains("format")) {
        runs->push_back(ReadHeader(line));
        runs->back().line = number;
      } else if (runs->empty()) {
        throw BadField("the log does not start with its header line");
      } else {
        steps.Read(line, number, &runs->back());
      }
    } catch (const std::exception& bad) {
      *error = path.string() + ": line " + std::to_string(number) + ": " + bad.what();
      return false;
    }
  }
  // An empty file reaches this point with no runs and is refused.
  if (runs->empty()) {
    *error = path.string() + ": line 1: not an exchange log (no header line)";
    return false;
  }
  return true;
}

}  // namespace lf
