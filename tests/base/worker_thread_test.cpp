#include "base/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "platform/clock.h"

namespace lf {
namespace {

// What a worker saw, kept outside the worker so that it can be read after destruction.
struct Observed {
  std::atomic<int> runs{0};
  std::atomic<bool> sleepCutShort{false};
  std::atomic<bool> stopSeen{false};
  std::atomic<bool> entered{false};
  int result = 0;  // written by Run, read only after the worker has ended
};

class RecordingWorker : public CThread {
 public:
  RecordingWorker(Observed* observed, std::int64_t sleepMs)
      : observed_(observed), sleepMs_(sleepMs) {}
  ~RecordingWorker() override { EndThread(); }

 protected:
  void Run() override {
    observed_->runs.fetch_add(1);
    observed_->entered.store(true);
    if (sleepMs_ > 0 && !SleepMs(sleepMs_)) {
      observed_->sleepCutShort.store(true);
    }
    observed_->stopSeen.store(StopRequested());
    observed_->result = 42;
  }

 private:
  Observed* observed_;
  std::int64_t sleepMs_;
};

void WaitUntilEnded(const CThread& worker) {
  while (worker.IsRunning()) {
    std::this_thread::yield();
  }
}

TEST(WorkerThreadTest, CreatedSuspendedThenRunsOnceWhenResumed) {
  Observed observed;
  RecordingWorker worker(&observed, 0);
  ASSERT_TRUE(worker.HasThread());
  EXPECT_EQ(worker.ExitCode(), CThread::kStillActive);
  EXPECT_EQ(observed.runs.load(), 0);

  ASSERT_TRUE(worker.Resume());
  EXPECT_FALSE(worker.Resume()) << "a second resume must not run the body again";
  WaitUntilEnded(worker);

  EXPECT_EQ(worker.ExitCode(), CThread::kExitNormal);
  EXPECT_EQ(observed.runs.load(), 1);
  EXPECT_EQ(observed.result, 42);
  EXPECT_FALSE(observed.stopSeen.load());
  EXPECT_FALSE(worker.Resume()) << "an ended worker cannot be resumed";
}

TEST(WorkerThreadTest, NeverResumedWorkerIsDestroyedWithoutRunning) {
  Observed observed;
  { RecordingWorker worker(&observed, 0); }
  EXPECT_EQ(observed.runs.load(), 0);
}

TEST(WorkerThreadTest, DestroyingARunningWorkerStopsItsSleepAndJoins) {
  // A ten-minute sleep on the real clock: without the stop the destructor would block for
  // ten minutes and the test would time out.
  Observed observed;
  auto worker = std::make_unique<RecordingWorker>(&observed, 600000);
  ASSERT_TRUE(worker->Resume());
  while (!observed.entered.load()) {
    std::this_thread::yield();
  }
  worker.reset();
  EXPECT_EQ(observed.runs.load(), 1);
  EXPECT_TRUE(observed.sleepCutShort.load());
  EXPECT_TRUE(observed.stopSeen.load());
}

// Exposes the stop so the exit code can be read after it.
class StoppableWorker : public RecordingWorker {
 public:
  using RecordingWorker::EndThread;
  using RecordingWorker::RecordingWorker;
};

TEST(WorkerThreadTest, StoppedWorkerReadsEndedAndCanBeStoppedTwice) {
  Observed observed;
  StoppableWorker worker(&observed, 600000);
  ASSERT_TRUE(worker.Resume());
  while (!observed.entered.load()) {
    std::this_thread::yield();
  }
  worker.EndThread();
  EXPECT_EQ(worker.ExitCode(), CThread::kExitEnded);
  EXPECT_FALSE(worker.IsRunning());
  EXPECT_TRUE(observed.sleepCutShort.load());
  worker.EndThread();
  EXPECT_FALSE(worker.Resume());
}

TEST(WorkerThreadTest, StoppedBeforeResumeNeverRuns) {
  Observed observed;
  StoppableWorker worker(&observed, 0);
  worker.EndThread();
  EXPECT_EQ(worker.ExitCode(), CThread::kExitEnded);
  EXPECT_FALSE(worker.Resume());
  EXPECT_EQ(observed.runs.load(), 0);
}

}  // namespace
}  // namespace lf
