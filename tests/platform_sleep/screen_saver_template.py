"""The screen saver's inhibit interface on the session bus, for python3-dbusmock: Inhibit
hands out cookie 42; the calls are read back through the mock's GetCalls."""

BUS_NAME = "org.freedesktop.ScreenSaver"
MAIN_OBJ = "/org/freedesktop/ScreenSaver"
MAIN_IFACE = "org.freedesktop.ScreenSaver"
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddMethods(MAIN_IFACE, [
        ("Inhibit", "ss", "u", "ret = 42"),
        ("UnInhibit", "u", "", ""),
    ])
