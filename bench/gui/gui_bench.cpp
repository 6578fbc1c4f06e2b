// The main window's responsiveness on the demo (the emulated monitor on its fast clock, the
// sample update file): the longest the GUI thread's event loop goes without turning while
// a whole update runs, file check included (target: below 50 ms), and the time from the
// window's creation to the notice on screen.
#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "app/lumaflash_user_dlg.h"
#include "dialogs/pre_warning_dlg.h"
#include "session/emulated_session.h"
#include "tests/app_window/window_rig.h"

namespace lf {
namespace {

// How often the event loop is asked to turn while the update runs.
constexpr int kProbeMs = 1;

// Measures the longest gap between two turns of the event loop while it runs.
class StallProbe {
 public:
  StallProbe() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longestNs_ = std::max(longestNs_, now - lastNs_);
      lastNs_ = now;
    });
  }
  void Start() {
    clock_.start();
    lastNs_ = 0;
    timer_.start(kProbeMs);
  }
  void Stop() { timer_.stop(); }
  double LongestMs() const { return static_cast<double>(longestNs_) / 1e6; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 lastNs_ = 0;
  qint64 longestNs_ = 0;
};

void BM_LongestGuiStallDuringUpdate(benchmark::State& state) {
  double longest = 0;
  for (auto _ : state) {
    EmulatedSession session;
    test::TestWindow window(CLumaflashUserDlg::Setup{});
    test::ScriptedUser user;
    StallProbe probe;
    user.AcceptNotice();
    user.Then(
        "the window", [&] { return test::WindowRig::Waiting(window); },
        [&] {
          probe.Start();
          window.TakeFile(LF_SAMPLE_PNU);
        });
    user.Then(
        "the file accepted",
        [&] {
          return test::WindowRig::Waiting(window) &&
                 window.Control(CLumaflashUserDlg::kIdUpdate)->isEnabled();
        },
        [&] { window.Control<QAbstractButton>(CLumaflashUserDlg::kIdUpdate)->click(); });
    user.ConfirmWarning();
    window.DoModal();
    probe.Stop();
    if (!user.Done() || window.UpdateResults() != std::vector<ResultCode>{kResultOk}) {
      state.SkipWithError("the update did not complete");
      return;
    }
    longest = std::max(longest, probe.LongestMs());
  }
  state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_LongestGuiStallDuringUpdate)->Iterations(3)->Unit(benchmark::kSecond);

void BM_StartToNotice(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer clock;
    clock.start();
    EmulatedSession session;
    test::TestWindow window(CLumaflashUserDlg::Setup{});
    double shownMs = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* notice = dynamic_cast<CPreWarningDlg*>(QApplication::activeModalWidget());
      if (notice != nullptr && notice->isVisible()) {
        shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        notice->EndDialog(CTemplateDialog::kIdCancel);
      }
    });
    watch.start(0);
    window.DoModal();
    state.SetIterationTime(shownMs / 1e3);
  }
}
BENCHMARK(BM_StartToNotice)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lf

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
