/*
 * Installs SIGINT and SIGTERM handlers that only record into atomics, and turns those records into
 * a decision on the polling thread. StopWanted compares the press count with the count it saw at
 * its last call, so each press is judged once. The constructor resets the counts and saves the
 * previous handlers, and the destructor puts them back.
 */
#include "tools/lumaflash-update/interrupt_watch.h"

#include <time.h>

#include <atomic>
#include <cstdint>

#include "tools/lumaflash-update/update_output.h"

namespace lf::update_tool {

namespace {

// A second Ctrl-C within this time after the first stops the update.
constexpr long long kGraceMs = 5000;
constexpr std::uint16_t kTextInterruptExplained = 1107;
constexpr std::uint16_t kTextStopping = 1108;

std::atomic<int> g_presses{0};
std::atomic<long long> g_lastPressMs{0};
std::atomic<bool> g_terminated{false};

long long MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // A monotonic clock, so a change of the wall clock cannot stretch or shrink the grace window.
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

extern "C" void OnSignal(int signal) {
  if (signal == SIGTERM) {
    g_terminated.store(true);
    return;
  }
  g_lastPressMs.store(MonotonicMs());
  g_presses.fetch_add(1);
}

}  // namespace

InterruptWatch::InterruptWatch(bool askTwice) : askTwice_(askTwice) {
  g_presses.store(0);
  g_terminated.store(false);
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a question waiting for its answer ends as declined.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, &previousInt_);
  sigaction(SIGTERM, &action, &previousTerm_);
}

InterruptWatch::~InterruptWatch() {
  sigaction(SIGINT, &previousInt_, nullptr);
  sigaction(SIGTERM, &previousTerm_, nullptr);
}

bool InterruptWatch::Interrupted() const {
  return g_presses.load() > 0 || g_terminated.load();
}

void InterruptWatch::WritingEnded() {
  askTwice_ = false;
  pressesSeen_ = g_presses.load();
}

bool InterruptWatch::StopWanted() {
  // Once stopping is decided it stays decided, and the stopping note is printed only once.
  if (stopping_) {
    return true;
  }
  const int presses = g_presses.load();
  bool stop = g_terminated.load();
  if (presses > pressesSeen_) {
    const long long pressMs = g_lastPressMs.load();
    // Stops when asking twice is off, when an earlier press was seen and this one came within 5000
    // ms of it, or when two or more new presses arrived since the last poll. For example, one
    // press seen at t=1000 and a new one at t=4000 gives 3000 ms, so it stops.
    if (!askTwice_ || (pressesSeen_ > 0 && pressMs - lastPressMs_ <= kGraceMs) ||
        presses - pressesSeen_ >= 2) {
      stop = true;
    } else {
      PrintNote(kTextInterruptExplained);
    }
    pressesSeen_ = presses;
    lastPressMs_ = pressMs;
  }
  if (stop) {
    stopping_ = true;
    PrintNote(kTextStopping);
  }
  return stop;
}

}  // namespace lf::update_tool
