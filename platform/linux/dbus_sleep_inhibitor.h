// The sleep inhibitor of a Linux desktop, over D-Bus: logind's block-mode inhibitor on
// sleep, idle and the lid switch (org.freedesktop.login1.Manager.Inhibit on the system
// bus), held as the descriptor logind hands out; where logind is not there, the desktop
// portal's Inhibit, and failing that the screen saver's, on the session bus. Every call
// waits a bounded time, so that a service that hangs cannot hold up an update.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>
#include <optional>
#include <string>
#include <utility>

#include "platform/sleep_inhibitor.h"

namespace lf {

class DbusSleepInhibitor : public SleepInhibitor {
 public:
  // The system and session buses of the process, or others (a test's private buses).
  DbusSleepInhibitor(QDBusConnection system = QDBusConnection::systemBus(),
                     QDBusConnection session = QDBusConnection::sessionBus())
      : system_(std::move(system)), session_(std::move(session)) {}
  ~DbusSleepInhibitor() override { Release(); }
  DbusSleepInhibitor(const DbusSleepInhibitor&) = delete;
  DbusSleepInhibitor& operator=(const DbusSleepInhibitor&) = delete;

  bool Take(const std::string& why) override;
  void Release() override;

 private:
  bool TakeLogind(const QString& why);
  bool TakePortal(const QString& why);
  bool TakeScreenSaver(const QString& why);

  QDBusConnection system_;
  QDBusConnection session_;
  std::optional<QDBusUnixFileDescriptor> logind_;  // closing it releases the inhibitor
  QString portalRequest_;                          // the portal's request object
  std::optional<unsigned> screenSaverCookie_;
};

}  // namespace lf
