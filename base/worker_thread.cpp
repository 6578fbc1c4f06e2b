/*
 * Creates the thread with the object and parks it on a condition variable until Resume sets
 * resumed_ or EndThread sets cancelled_. ThreadEntry then either ends at once or runs Run once.
 * The exit code is stored with release order after Run returns, so an owner that reads an ended
 * code also sees Run's writes.
 */
#include "base/worker_thread.h"

#include <system_error>

namespace lf {

CThread::CThread() {
  try {
    thread_ = std::thread(&CThread::ThreadEntry, this);
  } catch (const std::system_error&) {
    // No thread: Resume answers false and the worker reads as ended.
    exitCode_.store(kExitEnded, std::memory_order_release);
  }
}

CThread::~CThread() {
  EndThread();
}

bool CThread::Resume() {
  if (!thread_.joinable() || ExitCode() != kStillActive) {
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    // A second Resume, or a Resume after EndThread, finds a flag already set and answers false.
    if (resumed_ || cancelled_) {
      return false;
    }
    resumed_ = true;
  }
  wake_.notify_one();
  return true;
}

std::uint32_t CThread::ExitCode() const {
  return exitCode_.load(std::memory_order_acquire);
}

void CThread::EndThread() {
  if (!thread_.joinable()) {
    return;
  }
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  stop_->RequestStop();
  wake_.notify_one();
  thread_.join();
}

void CThread::ThreadEntry() {
  {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return resumed_ || cancelled_; });
    if (cancelled_) {
      exitCode_.store(kExitEnded, std::memory_order_release);
      return;
    }
  }
  ScopedStopFlag bound(stop_);
  Run();
  // A stop raised while Run ran reports kExitEnded, even when Run returned on its own.
  const bool stopped = stop_->IsStopRequested();
  exitCode_.store(stopped ? kExitEnded : kExitNormal, std::memory_order_release);
}

}  // namespace lf
