// The update's progress on the desktop's taskbar or dock: the LauncherEntry signal on the
// session bus, which docks and task managers that show progress on a program's entry
// listen to. Without a session bus nothing is sent.
#pragma once

#include <QString>

namespace lf {

class LauncherProgress {
 public:
  // `desktopFile` is the desktop entry's file name ("org.example.App.desktop").
  explicit LauncherProgress(QString desktopFile) : desktopFile_(std::move(desktopFile)) {}
  ~LauncherProgress() { Hide(); }
  LauncherProgress(const LauncherProgress&) = delete;
  LauncherProgress& operator=(const LauncherProgress&) = delete;

  // Shows `share` (0 to 1) of the work done.
  void Show(double share);
  // Takes the progress away again (sent only when it was shown).
  void Hide();

 private:
  void Send(double share, bool visible);

  QString desktopFile_;
  bool shown_ = false;
};

}  // namespace lf
