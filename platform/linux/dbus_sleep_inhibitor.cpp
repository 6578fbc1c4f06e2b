/*
 * Takes and releases a sleep inhibitor over D-Bus. It tries logind on the system bus first, then
 * the desktop portal, then the screen saver on the session bus, and keeps the first one that
 * answers. Every request goes through Call, which blocks for at most kCallTimeoutMs and turns any
 * error or empty reply into no value. Take runs Release before asking again, so at most one of the
 * three kinds is held at a time. Release, which the destructor also calls, undoes whichever kind
 * is held.
 */
#include "platform/linux/dbus_sleep_inhibitor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace lf {

namespace {

// Each blocking call is bounded by this, so a Take that falls through all three services waits at
// most three of these timeouts.
constexpr int kCallTimeoutMs = 3000;
constexpr char kProgram[] = "Lumaflash";
// What logind is asked to hold back: suspend and hibernate, the idle action, the lid.
constexpr char kLogindWhat[] = "sleep:idle:handle-lid-switch";
// The portal's flags: 4 suspending, 8 idle.
constexpr unsigned kPortalSuspendAndIdle = 4 | 8;

// The reply's arguments, or none when the call failed or the service is not there.
std::optional<QList<QVariant>> Call(const QDBusConnection& bus, const QString& service,
                                    const QString& path, const QString& interface,
                                    const QString& method, const QList<QVariant>& arguments) {
  if (!bus.isConnected()) {
    return std::nullopt;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
  // An error reply, a timeout and a reply with no arguments all become nullopt, so the callers can
  // read reply->front() without a further check.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return std::nullopt;
  }
  return reply.arguments();
}

}  // namespace

std::unique_ptr<SleepInhibitor> MakeSleepInhibitor() {
  return std::make_unique<DbusSleepInhibitor>();
}

bool DbusSleepInhibitor::Take(const std::string& why) {
  // Releasing first keeps a second Take from leaving the earlier inhibitor held alongside the new
  // one.
  Release();
  const QString reason = QString::fromStdString(why);
  // The || stops at the first success, so the later services are asked only when the earlier ones
  // fail.
  return TakeLogind(reason) || TakePortal(reason) || TakeScreenSaver(reason);
}

bool DbusSleepInhibitor::TakeLogind(const QString& why) {
  const auto reply = Call(system_, "org.freedesktop.login1", "/org/freedesktop/login1",
                          "org.freedesktop.login1.Manager", "Inhibit",
                          {QString(kLogindWhat), QString(kProgram), why, QString("block")});
  if (!reply) {
    return false;
  }
  // qvariant_cast gives an invalid descriptor when the first reply argument is not one, and that
  // counts as failure.
  const auto fd = qvariant_cast<QDBusUnixFileDescriptor>(reply->front());
  if (!fd.isValid()) {
    return false;
  }
  logind_ = fd;
  return true;
}

bool DbusSleepInhibitor::TakePortal(const QString& why) {
  const QVariantMap options{{"reason", why}};
  const auto reply = Call(session_, "org.freedesktop.portal.Desktop",
                          "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
                          "Inhibit", {QString(), kPortalSuspendAndIdle, options});
  if (!reply) {
    return false;
  }
  // The portal answers with a request object path. Keeping that path is what lets Release close
  // the request later.
  const QString request = qvariant_cast<QDBusObjectPath>(reply->front()).path();
  if (request.isEmpty()) {
    return false;
  }
  portalRequest_ = request;
  return true;
}

bool DbusSleepInhibitor::TakeScreenSaver(const QString& why) {
  const auto reply = Call(session_, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                          "org.freedesktop.ScreenSaver", "Inhibit", {QString(kProgram), why});
  if (!reply) {
    return false;
  }
  bool isNumber = false;
  // The cookie is kept to be handed back to UnInhibit. A first argument that is not a number means
  // nothing is held.
  const unsigned cookie = reply->front().toUInt(&isNumber);
  if (!isNumber) {
    return false;
  }
  screenSaverCookie_ = cookie;
  return true;
}

void DbusSleepInhibitor::Release() {
  logind_.reset();  // the last copy of the descriptor closes it
  if (!portalRequest_.isEmpty()) {
    // Closing the portal's request object ends its inhibition. The reply is ignored, and the path
    // is cleared whether or not the close succeeded.
    Call(session_, "org.freedesktop.portal.Desktop", portalRequest_,
         "org.freedesktop.portal.Request", "Close", {});
    portalRequest_.clear();
  }
  if (screenSaverCookie_) {
    Call(session_, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
         "org.freedesktop.ScreenSaver", "UnInhibit", {*screenSaverCookie_});
    screenSaverCookie_.reset();
  }
}

}  // namespace lf
