#include "app/single_instance.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace lf {

namespace {

constexpr char kToken[] = "Firmware Updater";
constexpr QByteArrayView kRaiseRequest = "raise\n";
constexpr int kConnectTimeoutMs = 1000;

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

bool SingleInstance::Claim() {
  if (server_.listen(socketName_)) {
    return true;
  }
  if (AskRunningCopy()) {
    return false;
  }
  // Nobody answers: the socket is what a crashed copy left. When another copy starting at
  // the same moment wins the name, that one runs.
  QLocalServer::removeServer(socketName_);
  return server_.listen(socketName_) || !AskRunningCopy();
}

bool SingleInstance::AskRunningCopy() {
  QLocalSocket socket;
  socket.connectToServer(socketName_);
  if (!socket.waitForConnected(kConnectTimeoutMs)) {
    return false;
  }
  socket.write(kRaiseRequest.data(), kRaiseRequest.size());
  socket.waitForBytesWritten(kConnectTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

void SingleInstance::OnConnection() {
  // A connection is the request; what the later copy writes only keeps it open until the
  // request has arrived.
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (onRaise_) {
      onRaise_();
    }
  }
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
