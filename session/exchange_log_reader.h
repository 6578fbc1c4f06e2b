// Reads an exchange log back for a replay: its runs (each starts with a header line), and in
// each run the bus's listings, the interfaces opened and the feature exchanges, in order. A
// line that is not what the log writes is refused naming its number and field; fields the
// reader does not know are passed over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/hid/observed_hid_bus.h"

namespace lf {

struct LoggedStep {
  enum class Kind { kList, kOpen, kGet, kSet };
  Kind kind = Kind::kList;
  int line = 0;                    // the line's number in the log, from 1
  std::vector<std::string> paths;  // kList
  bool opened = false;             // kOpen: false when the open failed
  hid::OpenedInterface interface;  // kOpen (path always; the rest when opened)
  hid::FeatureExchange exchange;   // kGet, kSet
  std::uint64_t number = 0;        // kGet, kSet: the exchange's number in its run
  std::string phase;               // kGet, kSet
  int stage = 0;                   // kGet, kSet
};

struct LoggedRun {
  int line = 0;  // the header's line
  std::string tool;
  bool emulated = false;
  std::string fileName;
  std::uintmax_t fileSize = 0;
  std::string fileSha256;
  bool capped = false;  // the log reached its size cap in this run
  std::vector<LoggedStep> steps;
};

// The runs of the log at path; false with *error naming the line and field when the file
// cannot be read or a line is damaged.
bool ReadExchangeLog(const std::filesystem::path& path, std::vector<LoggedRun>* runs,
                     std::string* error);

}  // namespace lf
