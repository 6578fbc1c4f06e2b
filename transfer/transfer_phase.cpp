/*
 * Keeps the current transfer phase in an atomic for readers on any thread, and appends every phase
 * set to a mutex-guarded log. TransferPhasesSince hands that log out piece by piece past each
 * caller's mark.
 */
#include "transfer/transfer_phase.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace lf {

namespace {

std::atomic<TransferPhase> g_phase{TransferPhase::kNone};
std::mutex g_logMutex;
std::vector<TransferPhase> g_log;  // every phase entered, in order

}  // namespace

void SetTransferPhase(TransferPhase phase) {
  g_phase.store(phase, std::memory_order_release);
  std::lock_guard lock(g_logMutex);
  g_log.push_back(phase);
}

std::vector<TransferPhase> TransferPhasesSince(std::size_t* mark) {
  std::lock_guard lock(g_logMutex);
  // A mark beyond the log's end yields nothing and is pulled back to the log's size.
  const std::size_t from = std::min(*mark, g_log.size());
  *mark = g_log.size();
  return std::vector<TransferPhase>(g_log.begin() + static_cast<std::ptrdiff_t>(from), g_log.end());
}

TransferPhase CurrentTransferPhase() {
  return g_phase.load(std::memory_order_acquire);
}

}  // namespace lf
