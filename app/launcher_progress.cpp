/*
 * Sends LauncherEntry Update signals on the session bus with the progress share and its visibility
 * for this program's desktop entry. shown_ lets Hide, and so the destructor, send only after a
 * Show.
 */
#include "app/launcher_progress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <algorithm>

namespace lf {

namespace {

constexpr char kObjectPath[] = "/org/lumaflash/Lumaflash/LauncherEntry";
constexpr char kInterface[] = "com.canonical.Unity.LauncherEntry";

}  // namespace

void LauncherProgress::Show(double share) {
  // Out-of-range shares are clamped, so 1.3 is sent as 1.0.
  Send(std::clamp(share, 0.0, 1.0), true);
  shown_ = true;
}

void LauncherProgress::Hide() {
  if (shown_) {
    Send(0.0, false);
    shown_ = false;
  }
}

void LauncherProgress::Send(double share, bool visible) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return;
  }
  QDBusMessage signal = QDBusMessage::createSignal(kObjectPath, kInterface, "Update");
  const QVariantMap properties{{"progress", share}, {"progress-visible", visible}};
  signal << QString("application://" + desktopFile_) << properties;
  bus.send(signal);
}

}  // namespace lf
