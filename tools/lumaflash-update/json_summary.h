// lumaflash-update --json: one JSON object on standard output at the end of the run; every
// other line goes to standard error meanwhile, so that the output parses.
#pragma once

#include <nlohmann/json.hpp>

#include "base/result_codes.h"

namespace lf::update_tool {

class UpdateRoad;

class JsonOutput {
 public:
  // When enabled, standard output is moved to standard error until Write.
  explicit JsonOutput(bool enabled);
  ~JsonOutput();
  JsonOutput(const JsonOutput&) = delete;
  JsonOutput& operator=(const JsonOutput&) = delete;

  bool enabled() const { return savedStdout_ >= 0; }
  // Writes the object on the real standard output (nothing when not enabled); between
  // BeginList and EndList it is kept instead, and EndList writes them all as one array.
  void Write(const nlohmann::json& object);
  void BeginList() {
    list_ = nlohmann::json::array();
    listing_ = true;
  }
  void EndList();

 private:
  int savedStdout_ = -1;
  bool listing_ = false;
  nlohmann::json list_;
};

// The summary of an update run: result code and message, versions before and after, the
// monitor and the stage reached.
nlohmann::json UpdateSummary(ResultCode code, const UpdateRoad& road);
// The summary of a run that ended before any monitor was chosen.
nlohmann::json EarlySummary(ResultCode code, const std::string& message);

}  // namespace lf::update_tool
