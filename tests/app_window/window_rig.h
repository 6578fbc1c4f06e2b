// The main window against one emulated monitor in virtual time, with the update file and
// the backup file as real files in a temporary folder, and a scripted user who answers the
// windows as they come up: each step waits until its window is in front, then acts on it
// through its controls. Every message box is read (icon, caption, text) and closed with OK;
// in the monitor selection the user takes the monitor offered (OK).
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/lumaflash_user_dlg.h"
#include "tests/transfer/update_bench.h"

namespace lf::test {

struct ShownMessage {
  QMessageBox::Icon icon;
  std::string caption;
  std::string text;
  std::string details;  // what "Show Details" shows
};

class ScriptedUser : public QObject {
 public:
  ScriptedUser();

  // When ready() holds, act() runs once (from the event loop, so that it may open a modal
  // window of its own); steps run in the order given.
  void Then(std::string what, std::function<bool()> ready, std::function<void()> act);
  bool Done() const { return steps_.empty(); }
  std::string Waiting() const { return steps_.empty() ? std::string() : steps_.front().what; }
  const std::vector<ShownMessage>& messages() const { return messages_; }

  // Steps that answer the safety dialogs.
  void AcceptNotice();
  void DeclineNotice();
  // Ticks both points of the warning and presses Execute (or Cancel).
  void ConfirmWarning();
  void DeclineWarning();
  // Chooses the file in the file dialog (after Select File was pressed).
  void ChooseFile(const std::filesystem::path& file);

 private:
  struct Step {
    std::string what;
    std::function<bool()> ready;
    std::function<void()> act;
  };
  void Tick();
  bool AnswerMessageBox();
  bool AnswerSelection();

  std::deque<Step> steps_;
  std::vector<ShownMessage> messages_;
  // Windows already answered; one deleted since is null here, so that a new window at its
  // address is answered too.
  std::vector<QPointer<QWidget>> answered_;
  QTimer timer_;
};

// The window as the tests see it: the results of the update attempts, as the worker hands
// them over, and a hook run on the worker's thread when an attempt has ended.
class TestWindow : public CLumaflashUserDlg {
 public:
  using CLumaflashUserDlg::CLumaflashUserDlg;

  void SetUpdateResult(ResultCode result) override;
  std::vector<ResultCode> UpdateResults();
  std::function<void(int attempt, ResultCode result)> onAttemptEnded;

 private:
  std::mutex mutex_;
  std::vector<ResultCode> results_;
};

// One emulated monitor (small blocks and flash) and a package for it in a temporary folder.
class WindowRig {
 public:
  explicit WindowRig(const sim::MonitorConfig& config = SmallMonitor());

  // The setup the program would give the window, with a short poll period so that the
  // tests run quickly (the workers run in virtual time).
  CLumaflashUserDlg::Setup Setup();
  // Runs the window until it ends, with the scripted user answering; false when the user
  // still waited for something when the window ended.
  bool Run(TestWindow& window, ScriptedUser& user);

  // A step: the main window is in front and waits for the user.
  static bool Waiting(TestWindow& window);

  // Leaves the monitor and the backup file as an update cut off right after storing this
  // stage would, as the next start of the program finds them.
  void Interrupt(StageCode stage, std::int32_t monitorKind);

  UpdateBench& bench() { return bench_; }
  sim::EmulatedMonitor& monitor() { return bench_.rig().monitor(); }
  const std::filesystem::path& package() const { return package_; }
  std::filesystem::path Folder() const { return bench_.BackupPath().parent_path(); }
  bool BackupLeft() const { return std::filesystem::exists(bench_.BackupPath()); }

 private:
  UpdateBench bench_;
  std::filesystem::path package_;
};

}  // namespace lf::test
