"""The desktop portal's inhibit interface on the session bus, for python3-dbusmock: Inhibit
hands out one request object, whose Close lets go; the calls of both are read back through
the mock's GetCalls."""

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.Inhibit"
SYSTEM_BUS = False
REQUEST = "/org/freedesktop/portal/desktop/request/1_1/lumaflash"


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ("Inhibit", "sua{sv}", "o", f"ret = dbus.ObjectPath('{REQUEST}')"),
    ])
    mock.AddObject(REQUEST, "org.freedesktop.portal.Request", {}, [("Close", "", "", "")])
