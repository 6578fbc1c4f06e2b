// One copy of the program per user. The first copy listens on a local socket named after
// the token "Firmware Updater" and the user's id; a later copy connects, asks the first to
// raise and activate its front window, and ends without showing anything. A socket left
// behind by a copy that crashed answers nobody and is replaced.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

namespace lf {

class SingleInstance : public QObject {
 public:
  // The socket: in the user's private runtime folder when the session has one (no other
  // user can take the name there), else under the system's temporary folder with the user
  // id in the name.
  static QString SocketName();

  // onRaise runs in the first copy each time a later copy asks.
  explicit SingleInstance(std::function<void()> onRaise, QString socketName = SocketName());

  // True when this process is the first copy and now listens; false when a running copy
  // took the request to show itself.
  bool Claim();

 private:
  bool AskRunningCopy();
  void OnConnection();

  std::function<void()> onRaise_;
  QString socketName_;
  QLocalServer server_;
};

// The window a running copy brings to the front: the modal dialog it shows (the notice, a
// message), else its main window.
void RaiseFrontWindow();

}  // namespace lf
