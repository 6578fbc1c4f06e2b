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
// process of the same user: a name that is not a socket of this user's is never connected
// to nor removed, a socket another user made under the name is never sent a request (this
// copy then runs), and another user's connection is closed unheard. The first copy serves
// at most kMaxConnections connections at a time, drops one that has not finished its
// request within kIdleMs, and keeps listening when accepting a connection fails (out of
// descriptors, for instance).
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

class QLocalSocket;

namespace lf {

class SingleInstance : public QObject {
 public:
  static constexpr qint64 kMaxRequestLine = 16384;
  static constexpr int kMaxConnections = 32;
  static constexpr int kIdleMs = 3000;

  // The socket: in the user's private runtime folder when the session has one that is
  // absolute, the user's own and mode 0700 (no other user can take the name there) and
  // the path fits a socket address; else an abstract socket name (no file at all, so
  // nothing to plant a link at), written with a leading '@'. The user id is in both.
  static QString SocketName();

  // onRaise runs in the first copy each time a later copy asks.
  explicit SingleInstance(std::function<void()> onRaise, QString socketName = SocketName());
  // Stops listening and removes the socket file this copy made.
  ~SingleInstance() override;

  // True when this process is the first copy and now listens, or when it must run alone
  // (the name is held by something that is not this user's socket); false when a running
  // copy took the request to show itself, and the file when one is given (a relative path
  // is made absolute against this process's working folder).
  bool Claim(const QString& file = {});

  // Runs in the first copy, after onRaise, for each file a later copy hands over.
  void SetFileHandler(std::function<void(const QString& file)> onFile);

  // The connections being served now.
  int Connections() const { return connections_; }

 private:
  bool Listen();
  bool NameIsThisUsersSocket() const;
  bool AskRunningCopy(const QByteArray& request);
  void OnAcceptable();
  void TakeConnection(int fd);  // accepted from a process of this user
  void OnReadable(QLocalSocket* socket);
  bool Serve(const QByteArray& request);

  std::function<void()> onRaise_;
  std::function<void(const QString& file)> onFile_;
  QString socketName_;
  int listenFd_ = -1;
  bool boundFile_ = false;
  ino_t boundInode_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
  int connections_ = 0;
};

// The window a running copy brings to the front: the modal dialog it shows (the notice, a
// message), else its main window.
void RaiseFrontWindow();

}  // namespace lf
