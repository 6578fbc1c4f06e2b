// A bus that answers from one run of an exchange log instead of a monitor: each listing,
// opening and feature exchange the layers above make must be the next one the log holds,
// and gets the answer the log holds for it. The first request that differs is kept as the
// difference; from then on the bus answers as if the monitor had left, so the update stops.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/hid/hid_bus.h"
#include "session/exchange_log_reader.h"

namespace lf {

struct ReplayDifference {
  std::uint64_t exchange = 0;  // the exchange's number in its run (the next one, for a listing)
  int line = 0;                // the logged line (0 past the end of the log)
  std::string phase;           // where the logged run was
  std::string logged;          // what the log holds, e.g. "set report 0x05: 05a001..."
  std::string sent;            // what the tool asked instead
};

class ReplayBus : public hid::HidBus {
 public:
  // run must outlive the bus and every transport it opened.
  explicit ReplayBus(const LoggedRun& run) : run_(run) {}

  std::vector<std::string> ListInterfaces() override;
  std::unique_ptr<hid::HidTransport> Open(const std::string& path) override;
  void SetEventHandler(EventHandler) override {}
  int EventFd() const override { return -1; }
  void DispatchEvents() override {}

  // The first difference, or (once the update has ended) the steps it never asked for.
  std::optional<ReplayDifference> Difference();
  // Checks that the log holds nothing more; call once the update has ended.
  void ExpectEnd();
  // The feature exchanges replayed so far.
  std::uint64_t Exchanges();

  // Used by the transports: takes the next step if it is the exchange asked for.
  hid::TransferResult Exchange(const hid::FeatureExchange& asked,
                               std::vector<std::uint8_t>* answer);

 private:
  // The next step, or null (with the difference noted) when the log holds none or a
  // difference was already found.
  const LoggedStep* Next(const std::string& asked);
  void Differ(const LoggedStep* logged, const std::string& asked);

  const LoggedRun& run_;
  std::mutex mutex_;  // guards what follows
  std::size_t next_ = 0;
  std::uint64_t exchanges_ = 0;
  std::string lastPhase_ = "none";
  std::optional<ReplayDifference> difference_;
};

// A request in the words a difference names it.
std::string DescribeStep(const LoggedStep& step);
std::string DescribeExchange(const hid::FeatureExchange& exchange);

}  // namespace lf
