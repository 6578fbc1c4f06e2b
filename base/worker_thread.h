// CThread: the base of the program's worker threads. The thread is created suspended with
// the object and runs the derived class's Run once when resumed; the owner polls it until it
// has ended and only then reads the worker's results.
//
// A running thread is never killed: the worker carries a cooperative stop flag that every
// clock sleep honours and that long loops test between exchanges. Destroying a worker
// raises the flag and joins the thread, so no thread outlives the objects it uses; a worker
// that was never resumed never runs its body. A class derived from CThread must call
// EndThread() first thing in its destructor, before its own members go away.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/clock.h"

namespace lf {

class CThread {
 public:
  // The exit code a thread reads while it is suspended or still running.
  static constexpr std::uint32_t kStillActive = 259;
  // Run returned by itself.
  static constexpr std::uint32_t kExitNormal = 0;
  // The worker was ended by its destruction (never started, or stopped while running).
  static constexpr std::uint32_t kExitEnded = 1;

  CThread();
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // Lets the suspended thread run. True when the thread exists, is still suspended or
  // running, and now runs; false when there is no thread or it has already ended or
  // been resumed before.
  bool Resume();

  // True while the thread exists and has not ended (suspended threads count as active).
  bool IsRunning() const { return ExitCode() == kStillActive; }
  // kStillActive, kExitNormal or kExitEnded; a worker whose thread could not be created
  // reads kExitEnded. Reading an ended state makes every write of Run visible.
  std::uint32_t ExitCode() const;
  bool HasThread() const { return thread_.joinable(); }

 protected:
  // The worker's whole job, run once on the worker thread.
  virtual void Run() = 0;

  // Stops and joins the thread: a suspended thread ends without running Run, a running one
  // sees its stop flag raised. Safe to call more than once.
  void EndThread();

 private:
  void ThreadEntry();

  std::thread thread_;
  std::shared_ptr<StopFlag> stop_ = std::make_shared<StopFlag>();
  std::mutex mutex_;
  std::condition_variable wake_;
  bool resumed_ = false;    // guarded by mutex_
  bool cancelled_ = false;  // guarded by mutex_
  std::atomic<std::uint32_t> exitCode_{kStillActive};
};

}  // namespace lf
