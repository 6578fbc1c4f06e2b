#include "app/single_instance.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QWidget>

namespace lf {

namespace {

constexpr char kToken[] = "Firmware Updater";
constexpr QByteArrayView kRaise = "raise";
constexpr QByteArrayView kOpen = "open ";
constexpr int kConnectTimeoutMs = 1000;

QByteArray RequestFor(const QString& file) {
  if (file.isEmpty()) {
    return kRaise.toByteArray() + '\n';
  }
  const QByteArray path = QFile::encodeName(QFileInfo(file).absoluteFilePath());
  return kOpen.toByteArray() + path.toPercentEncoding("/") + '\n';
}

// The file a request names, when it may be checked: an absolute path of a regular file.
QString UsableFile(const QByteArray& encoded) {
  const QByteArray path = QByteArray::fromPercentEncoding(encoded);
  if (path.contains('\0')) {
    return {};
  }
  const QString name = QFile::decodeName(path);
  const QFileInfo info(name);
  return info.isAbsolute() && info.isFile() ? name : QString();
}

// Whether the process at the other end of a connected local socket runs as this user. A
// socket under the shared temporary folder may have been made by anyone.
bool PeerIsThisUser(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t length = sizeof peer;
  const int fd = static_cast<int>(socket.socketDescriptor());
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         length == sizeof peer && peer.uid == getuid();
}

}  // namespace

QString SingleInstance::SocketName() {
  const QString name = QString("%1-%2").arg(kToken).arg(getuid());
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) {
    return QDir(runtime).filePath(name);
  }
  return name;
}

SingleInstance::SingleInstance(std::function<void()> onRaise, QString socketName)
    : onRaise_(std::move(onRaise)), socketName_(std::move(socketName)) {
  connect(&server_, &QLocalServer::newConnection, this, [this] { OnConnection(); });
}

void SingleInstance::SetFileHandler(std::function<void(const QString& file)> onFile) {
  onFile_ = std::move(onFile);
}

bool SingleInstance::Claim(const QString& file) {
  if (server_.listen(socketName_)) {
    return true;
  }
  const QByteArray request = RequestFor(file);
  if (AskRunningCopy(request)) {
    return false;
  }
  // Nobody answers: the socket is what a crashed copy left. When another copy starting at
  // the same moment wins the name, that one runs.
  QLocalServer::removeServer(socketName_);
  return server_.listen(socketName_) || !AskRunningCopy(request);
}

bool SingleInstance::AskRunningCopy(const QByteArray& request) {
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return false;
  }
  if (!PeerIsThisUser(socket)) {
    // Another user's socket under our name: nothing is sent to it, and this copy runs.
    return false;
  }
  socket.write(request);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!PeerIsThisUser(*socket)) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Nothing beyond one request line is ever buffered.
    socket->setReadBufferSize(kMaxRequestLine);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
    // The request may have arrived with the connection.
    OnReadable(socket);
  }
}

void SingleInstance::OnReadable(QLocalSocket* socket) {
  while (socket->canReadLine()) {
    const QByteArray line = socket->readLine(kMaxRequestLine + 1);
    if (!line.endsWith('\n') || !Serve(line.chopped(1))) {
      socket->abort();
      return;
    }
  }
  if (socket->bytesAvailable() >= kMaxRequestLine) {
    // A line longer than any request.
    socket->abort();
  }
}

bool SingleInstance::Serve(const QByteArray& request) {
  const bool open = request.startsWith(kOpen);
  if (request != kRaise && !open) {
    return false;
  }
  if (onRaise_) {
    onRaise_();
  }
  if (open) {
    const QString file = UsableFile(request.mid(kOpen.size()));
    if (!file.isEmpty() && onFile_) {
      onFile_(file);
    }
  }
  return true;
}

void RaiseFrontWindow() {
  QWidget* front = QApplication::activeModalWidget();
  if (front == nullptr) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible()) {
        front = window;
        break;
      }
    }
  }
  if (front != nullptr) {
    front->showNormal();
    front->raise();
    front->activateWindow();
  }
}

}  // namespace lf
