// One copy of the program per user. The first copy listens on a local socket named after
// the token "Firmware Updater" and the user's id; a later copy connects, asks the first to
// raise and activate its front window (handing over the update file it was started with,
// as a file manager starts it), and ends without showing anything. A socket left behind by
// a copy that crashed answers nobody and is replaced.
//
// A request is one line of at most kMaxRequestLine bytes, line feed included:
//   raise                 bring the front window forward
//   open <path>           the same, then hand over the file at <path>: an absolute path,
//                         its bytes percent-encoded (so that no line feed is left in it)
// A longer line, or one that is no request, ends the connection; the path of a file handed
// over is taken only when it is absolute and names a regular file. Both ends talk only to a
// process of the same user: a socket another user made under the name is never sent a
// request (this copy then runs), and another user's connection is closed unheard.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <functional>

class QLocalSocket;

namespace lf {

class SingleInstance : public QObject {
 public:
  static constexpr qint64 kMaxRequestLine = 16384;

  // The socket: in the user's private runtime folder when the session has one (no other
  // user can take the name there), else under the system's temporary folder with the user
  // id in the name.
  static QString SocketName();

  // onRaise runs in the first copy each time a later copy asks.
  explicit SingleInstance(std::function<void()> onRaise, QString socketName = SocketName());

  // True when this process is the first copy and now listens; false when a running copy
  // took the request to show itself, and the file when one is given (a relative path is
  // made absolute against this process's working folder).
  bool Claim(const QString& file = {});

  // Runs in the first copy, after onRaise, for each file a later copy hands over.
  void SetFileHandler(std::function<void(const QString& file)> onFile);

 private:
  bool AskRunningCopy(const QByteArray& request);
  void OnConnection();
  void OnReadable(QLocalSocket* socket);
  bool Serve(const QByteArray& request);

  std::function<void()> onRaise_;
  std::function<void(const QString& file)> onFile_;
  QString socketName_;
  QLocalServer server_;
};

// The window a running copy brings to the front: the modal dialog it shows (the notice, a
// message), else its main window.
void RaiseFrontWindow();

}  // namespace lf
