#include "app/single_instance.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/runtime_folder.h"

namespace lf {

namespace {

constexpr char kToken[] = "Firmware Updater";
constexpr QByteArrayView kRaise = "raise";
constexpr QByteArrayView kOpen = "open ";
constexpr int kConnectTimeoutMs = 1000;
constexpr int kBacklog = 16;
// After accepting failed (out of descriptors): the pause before the next try.
constexpr int kAcceptRetryMs = 200;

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

// Whether the process at the other end of a connected local socket runs as this user.
bool PeerIsThisUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 &&
         length == sizeof peer && peer.uid == getuid();
}

bool IsAbstract(const QString& name) {
  return name.startsWith('@');
}

// The address of a socket name: a path, or an abstract name after '@'. False when it does
// not fit the address.
bool AddressOf(const QString& name, sockaddr_un* address, socklen_t* length) {
  *address = sockaddr_un{};
  address->sun_family = AF_UNIX;
  const bool abstract = IsAbstract(name);
  const QByteArray bytes = abstract ? name.mid(1).toUtf8() : QFile::encodeName(name);
  const std::size_t start = abstract ? 1 : 0;  // an abstract name starts with a NUL
  const auto size = static_cast<std::size_t>(bytes.size());
  if (size == 0 || start + size >= sizeof address->sun_path) {
    return false;
  }
  std::memcpy(address->sun_path + start, bytes.constData(), size);
  *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + size);
  return true;
}

void Drop(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

}  // namespace

QString SingleInstance::SocketName() {
  const QString name = QString("%1-%2").arg(kToken).arg(getuid());
  const std::string runtime = PrivateRuntimeFolder();
  if (!runtime.empty()) {
    const QString path = QDir(QFile::decodeName(runtime.c_str())).filePath(name);
    sockaddr_un address{};
    socklen_t length = 0;
    if (AddressOf(path, &address, &length)) {
      return path;
    }
  }
  // No private folder, or a path too long for a socket: a name outside the file system.
  return "@lumaflash-" + name;
}

SingleInstance::SingleInstance(std::function<void()> onRaise, QString socketName)
    : onRaise_(std::move(onRaise)), socketName_(std::move(socketName)) {}

SingleInstance::~SingleInstance() {
  notifier_.reset();
  if (listenFd_ < 0) {
    return;
  }
  ::close(listenFd_);
  // Only the socket this copy made: a later copy may have replaced it.
  const QByteArray path = QFile::encodeName(socketName_);
  struct stat info {};
  if (boundFile_ && ::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode) &&
      info.st_ino == boundInode_) {
    ::unlink(path.constData());
  }
}

void SingleInstance::SetFileHandler(std::function<void(const QString& file)> onFile) {
  onFile_ = std::move(onFile);
}

bool SingleInstance::Claim(const QString& file) {
  if (Listen()) {
    return true;
  }
  if (!NameIsThisUsersSocket()) {
    // A link, a file or another user's socket holds the name: it is never connected to
    // nor removed, and this copy runs on its own.
    return true;
  }
  const QByteArray request = RequestFor(file);
  if (AskRunningCopy(request)) {
    return false;
  }
  // Nobody answers: the socket is what a crashed copy left (an abstract name goes with its
  // holder by itself). When another copy starting at the same moment wins the name, that
  // one runs.
  if (!IsAbstract(socketName_)) {
    ::unlink(QFile::encodeName(socketName_).constData());
  }
  return Listen() || !AskRunningCopy(request);
}

bool SingleInstance::Listen() {
  sockaddr_un address{};
  socklen_t length = 0;
  if (!AddressOf(socketName_, &address, &length)) {
    return false;
  }
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(fd, kBacklog) != 0) {
    ::close(fd);
    return false;
  }
  listenFd_ = fd;
  boundFile_ = !IsAbstract(socketName_);
  struct stat info {};
  if (boundFile_ && ::lstat(QFile::encodeName(socketName_).constData(), &info) == 0) {
    boundInode_ = info.st_ino;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnAcceptable(); });
  return true;
}

bool SingleInstance::NameIsThisUsersSocket() const {
  if (IsAbstract(socketName_)) {
    return true;  // no file to check; the peer's user is checked once connected
  }
  struct stat info {};
  return ::lstat(QFile::encodeName(socketName_).constData(), &info) == 0 &&
         S_ISSOCK(info.st_mode) && info.st_uid == getuid();
}

bool SingleInstance::AskRunningCopy(const QByteArray& request) {
  QLocalSocket socket;
  if (IsAbstract(socketName_)) {
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(socketName_.mid(1));
  } else {
    socket.connectToServer(socketName_);
  }
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return false;
  }
  if (!PeerIsThisUser(static_cast<int>(socket.socketDescriptor()))) {
    // Another user's socket under our name: nothing is sent to it, and this copy runs.
    return false;
  }
  socket.write(request);
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

void SingleInstance::OnAcceptable() {
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) {
        continue;
      }
      if (errno != EAGAIN && errno != EWOULDBLOCK) {
        // Out of descriptors or memory: the server stays and tries again a moment later
        // instead of spinning on a connection it cannot take now.
        notifier_->setEnabled(false);
        QTimer::singleShot(kAcceptRetryMs, this, [this] { notifier_->setEnabled(true); });
      }
      return;
    }
    if (connections_ >= kMaxConnections || !PeerIsThisUser(fd)) {
      ::close(fd);  // over the limit, or another user's: closed unheard
      continue;
    }
    TakeConnection(fd);
  }
}

void SingleInstance::TakeConnection(int fd) {
  auto* socket = new QLocalSocket(this);
  if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
    ::close(fd);
    delete socket;
    return;
  }
  ++connections_;
  connect(socket, &QObject::destroyed, this, [this] { --connections_; });
  // Nothing beyond one request line is ever buffered.
  socket->setReadBufferSize(kMaxRequestLine);
  connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
  // A connection that stays is dropped: a request takes a moment, not seconds.
  QTimer::singleShot(kIdleMs, socket, [socket] { Drop(socket); });
  // The request may have arrived with the connection.
  OnReadable(socket);
}

void SingleInstance::OnReadable(QLocalSocket* socket) {
  while (socket->canReadLine()) {
    const QByteArray line = socket->readLine(kMaxRequestLine + 1);
    if (!line.endsWith('\n') || !Serve(line.chopped(1))) {
      Drop(socket);
      return;
    }
  }
  if (socket->bytesAvailable() >= kMaxRequestLine) {
    // A line longer than any request.
    Drop(socket);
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
