#!/usr/bin/python3
"""Lumaflash as a person meets it: the real program on the built-in emulated monitor, driven
through the accessibility bus by the roles and visible texts of its windows.

    lumaflash_acceptance.py PROGRAM [--package FILE.pnu] [--home FOLDER] [--timeout SECONDS]

Run it inside an X server and a session bus (scripts/acceptance.sh does both). It starts
the accessibility bus, then `PROGRAM --emulated=STATE_FILE` with every per-user folder in
a temporary folder that is removed afterwards (with --home, the program's home is FOLDER
instead, which is kept, and its configuration, cache, data and state folders are the
defaults under it), and goes the whole road: the notice (Enter),
the monitor selection (OK), Select File, the file dialog (the package's path typed into
"File name:", Open), Update, the warning (both boxes ticked, Execute), the progress bar
read every 50 ms and never seen to move back, the completion message with the new version,
OK, and the program's exit status 0. On the way it reads the status line under the bar (how
to go on, the file's name, a phase with its percent) and first chooses a file made for
another model (its message's details name both models). Then a second start under Japanese
as far as the file dialog, whose buttons must be Japanese, and a run killed while it writes
the monitor: the next start's status line says that an interrupted update is ready to
finish. Every wait is bounded; the whole run is bounded by
--timeout.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
VERSION_TEXT = re.compile(r"^\d{5}-\d{5}-\d{5}$")

# Filled by main(): the English texts of the catalogue, and the accessibility module, which
# is imported only once its bus is up.
TEXTS = {}
pyatspi = None
START = time.monotonic()


class Failure(Exception):
    pass


def log(message):
    print(f"[{time.monotonic() - START:6.1f}s] {message}", flush=True)


def load_texts():
    with open(os.path.join(REPO, "res", "text", "en.json"), encoding="utf-8") as f:
        return json.load(f)


def text(text_id):
    if str(text_id) not in TEXTS:
        raise Failure(f"the catalogue res/text/en.json has no text {text_id}")
    return TEXTS[str(text_id)]


class Run:
    """The program under test, its private folders and the bounded waits on its windows."""

    def __init__(self, program, package, home, deadline):
        self.program = program
        self.package = package
        self.home = home
        self.deadline = deadline
        self.folder = tempfile.mkdtemp(prefix="lumaflash-acceptance-")
        self.state_file = os.path.join(self.folder, "monitor.state")
        self.process = None

    # -- the program -----------------------------------------------------------------

    def environment(self):
        env = dict(os.environ)
        private = ["XDG_RUNTIME_DIR"]
        if self.home:
            env["HOME"] = self.home
            for name in ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"):
                env.pop(name, None)
        else:
            private += ["HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME",
                        "XDG_STATE_HOME"]
        for name in private:
            path = os.path.join(self.folder, name.lower())
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[name] = path
        env.update({
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "QT_QPA_PLATFORM": "xcb",
            "LANGUAGE": getattr(self, "language", "en"),
            "LC_ALL": "C.UTF-8",
            "LANG": "C.UTF-8",
        })
        return env

    def start(self):
        command = [self.program, f"--emulated={self.state_file}"]
        log("starting " + " ".join(command))
        self.output = open(os.path.join(self.folder, "program.log"), "w+b")
        self.process = subprocess.Popen(command, env=self.environment(), cwd=self.folder,
                                        stdout=self.output, stderr=subprocess.STDOUT)

    def program_output(self):
        self.output.flush()
        self.output.seek(0)
        return self.output.read().decode("utf-8", "replace")[-4000:]

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)

    def remove_folder(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    # -- bounded waits ---------------------------------------------------------------

    def remaining(self):
        return self.deadline - time.monotonic()

    def wait_for(self, what, probe, timeout):
        """Polls probe() until it gives something other than None or False."""
        timeout = min(timeout, max(self.remaining(), 0))
        limit = time.monotonic() + timeout
        while True:
            if self.process is not None and self.process.poll() is not None:
                raise Failure(f"the program ended with status {self.process.returncode} "
                              f"while waiting for {what}")
            try:
                found = probe()
            except Exception:  # an object that went away while it was read
                found = None
            if found not in (None, False):
                return found
            if time.monotonic() >= limit:
                raise Failure(f"{what}: not seen within {timeout:.0f} s")
            time.sleep(0.2)

    # -- the program's accessible tree ----------------------------------------------

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def windows(self):
        app = self.application()
        if app is None:
            return []
        return [w for w in (app.getChildAtIndex(i) for i in range(app.childCount))
                if w is not None and showing(w)]

    def window_with(self, role, name):
        """The showing top-level window that holds an object of this role and name."""
        for window in self.windows():
            if find(window, role, name) is not None:
                return window
        return None


# -- reading and using accessible objects ----------------------------------------------

def descendants(root, limit=3000):
    stack = [root]
    seen = 0
    while stack and seen < limit:
        node = stack.pop()
        seen += 1
        yield node
        try:
            count = node.childCount
        except Exception:
            continue
        for i in reversed(range(count)):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                child = None
            if child is not None:
                stack.append(child)


def showing(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def enabled(acc):
    state = acc.getState()
    return state.contains(pyatspi.STATE_ENABLED) and state.contains(pyatspi.STATE_SENSITIVE)


def active(acc):
    try:
        return acc.getState().contains(pyatspi.STATE_ACTIVE)
    except Exception:
        return False


def key_enter():
    """Presses and releases Enter on the X server (XTest), to the window with the focus."""
    return_keysym = 0xFF0D
    pyatspi.Registry.generateKeyboardEvent(return_keysym, None, pyatspi.KEY_SYM)


def checked(acc):
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def find(root, role, name=None, where=None):
    for acc in descendants(root):
        try:
            if acc.getRole() != role:
                continue
            if name is not None and acc.name != name:
                continue
            if where is not None and not where(acc):
                continue
            return acc
        except Exception:
            continue
    return None


def find_all(root, role):
    found = []
    for acc in descendants(root):
        try:
            if acc.getRole() == role:
                found.append(acc)
        except Exception:
            continue
    return found


def do_action(acc, names):
    action = acc.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    for i, name in enumerate(available):
        if name.lower() in names:
            action.doAction(i)
            return
    raise Failure(f"{acc.getRoleName()} \"{acc.name}\" offers no {names[0]} ({available})")


def press(acc):
    do_action(acc, ("press", "click", "activate"))


def toggle(acc):
    do_action(acc, ("toggle", "press", "click"))


def label_texts(window):
    return [label.name for label in find_all(window, pyatspi.ROLE_LABEL)]


def all_texts(window):
    """Every visible text of a window: names, and the contents of text objects."""
    texts = []
    for acc in descendants(window):
        try:
            if acc.name:
                texts.append(acc.name)
            texts.append(acc.queryText().getText(0, -1))
        except Exception:
            continue
    return texts


# -- the road --------------------------------------------------------------------------

def accept_notice(run):
    notice = run.wait_for("the pre-update notice",
                          lambda: run.window_with(pyatspi.ROLE_LABEL, text(400)), 60)
    log("notice: \"" + text(400)[:40] + "...\"")
    # As a person at the keyboard goes on: Enter, with the focus where the notice put it.
    run.wait_for("the notice active", lambda: active(notice), 10)
    key_enter()
    run.wait_for("the notice gone after Enter",
                 lambda: run.window_with(pyatspi.ROLE_LABEL, text(400)) is None, 10)
    log("notice: Enter goes on")


def accept_notice_with_ok(run, texts):
    notice = run.wait_for("the pre-update notice",
                          lambda: run.window_with(pyatspi.ROLE_LABEL, texts["400"]), 60)
    press(find(notice, pyatspi.ROLE_PUSH_BUTTON, texts["252"]))


def choose_monitor(run):
    selection = run.wait_for("the monitor selection",
                             lambda: run.window_with(pyatspi.ROLE_LABEL, text(251)), 30)
    rows = [t for t in all_texts(selection) if t.startswith("Name:") and "  S/N:" in t]
    if not rows:
        raise Failure("the selection lists no monitor as \"Name:... S/N:...\"")
    log(f"selection: {rows[0]}")
    ok = find(selection, pyatspi.ROLE_PUSH_BUTTON, text(252))
    if not enabled(ok):
        raise Failure("OK of the selection is disabled although a monitor is listed")
    press(ok)


def main_window(run):
    def ready():
        window = run.window_with(pyatspi.ROLE_PUSH_BUTTON, text(151))
        if window is None:
            return None
        button = find(window, pyatspi.ROLE_PUSH_BUTTON, text(151))
        return window if enabled(button) else None

    window = run.wait_for("the main window with Select File enabled", ready, 60)
    versions = [t for t in label_texts(window) if VERSION_TEXT.match(t)]
    log(f"main window: {[t for t in label_texts(window) if t]}")
    if len(versions) != 1:
        raise Failure(f"the main window should show the monitor's version, shows {versions}")
    return window, versions[0]


def choose_file(run, window, path=None):
    path = path or run.package
    press(find(window, pyatspi.ROLE_PUSH_BUTTON, text(151)))

    def file_name_field():
        for candidate in run.windows():
            field = find(candidate, pyatspi.ROLE_TEXT, "File name:")
            if field is not None:
                return candidate, field
        return None

    dialog, field = run.wait_for("the file dialog's \"File name:\" field", file_name_field, 30)
    field.queryEditableText().setTextContents(path)
    run.wait_for("the typed path in \"File name:\"",
                 lambda: field.queryText().getText(0, -1) == path, 10)
    log(f"file dialog: typed {path}")
    open_button = run.wait_for(
        "an enabled Open button",
        lambda: find(dialog, pyatspi.ROLE_PUSH_BUTTON, "Open", where=enabled), 10)
    press(open_button)


def start_update(run, window, old_version):
    def accepted():
        button = find(window, pyatspi.ROLE_PUSH_BUTTON, text(152))
        return button if button is not None and enabled(button) else None

    update = run.wait_for("the Update button enabled after the file check", accepted, 90)
    versions = [t for t in label_texts(window) if VERSION_TEXT.match(t)]
    targets = [v for v in versions if v != old_version]
    if len(targets) != 1:
        raise Failure(f"the main window should show the file's version beside {old_version}, "
                      f"shows {versions}")
    log(f"file accepted: {old_version} -> {targets[0]}")
    press(update)
    return targets[0]


def confirm_warning(run):
    warning = run.wait_for("the update warning",
                           lambda: run.window_with(pyatspi.ROLE_PUSH_BUTTON, text(355)), 30)
    execute = find(warning, pyatspi.ROLE_PUSH_BUTTON, text(355))
    if enabled(execute):
        raise Failure("Execute is enabled before the two points are ticked")
    for text_id in (353, 354):
        box = find(warning, pyatspi.ROLE_CHECK_BOX, text(text_id))
        if box is None:
            raise Failure(f"the warning has no check box \"{text(text_id)}\"")
        toggle(box)
        run.wait_for(f"\"{text(text_id)}\" ticked", lambda b=box: checked(b), 10)
    run.wait_for("Execute enabled after both ticks", lambda: enabled(execute), 10)
    log("warning: both points ticked, Execute")
    press(execute)


def sample_progress(run, window, until, timeout):
    """Reads the progress bar (found by its accessible name) every 50 ms until until()
    gives something; fails as soon as the bar shows less than it showed before."""
    bar = find(window, pyatspi.ROLE_PROGRESS_BAR, text(1202))
    if bar is None:
        raise Failure(f"the main window has no progress bar named \"{text(1202)}\"")
    values = []
    limit = time.monotonic() + min(timeout, max(run.remaining(), 0))
    while True:
        if run.process.poll() is not None:
            raise Failure(f"the program ended with status {run.process.returncode} during "
                          "the update")
        try:
            value = bar.queryValue().currentValue
        except Exception:
            value = None
        if value is not None:
            if values and value < values[-1]:
                raise Failure(f"the progress bar moved back from {values[-1]:.0f} to {value:.0f}")
            values.append(value)
        try:
            found = until()
        except Exception:
            found = None
        if found not in (None, False):
            return found, values
        if time.monotonic() >= limit:
            raise Failure(f"the end of the update: not seen within {timeout:.0f} s")
        time.sleep(0.05)


def await_completion(run, window, new_version):
    expected = text(501).replace("%s", new_version)
    statuses = []

    def completion():
        sample_update_status(run, window, statuses)
        # A message box: the completion, or an error that ends the road early.
        for candidate in run.windows():
            if candidate.getRole() == pyatspi.ROLE_ALERT:
                return candidate, all_texts(candidate)
        return None

    (message, texts), values = sample_progress(run, window, completion, 240)
    if expected not in texts:
        raise Failure(f"expected the message \"{expected}\", the program shows {texts}")
    highest = max(values, default=0)
    log(f"message: \"{expected}\" (progress bar read {len(values)} times every 50 ms, "
        f"never back, reached {highest:.0f})")
    if highest <= 0:
        raise Failure("the progress bar was never seen to move")
    if not statuses:
        raise Failure("the status line never showed a phase with its percent")
    log(f"status line while updating: \"{statuses[-1]}\"")
    press(find(message, pyatspi.ROLE_PUSH_BUTTON, text(252)))


def await_exit(run):
    limit = min(30, max(run.remaining(), 0))
    try:
        status = run.process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        raise Failure(f"the program did not end within {limit:.0f} s of the last message")
    if status != 0:
        raise Failure(f"the program ended with status {status}")
    log("the program ended with status 0")


# -- Japanese ---------------------------------------------------------------------------

JAPANESE = re.compile(r"[\u3040-\u30ff\u4e00-\u9fff]")


def japanese_file_dialog(program, package, deadline):
    """A second start under Japanese, as far as the file dialog: its Open and Cancel
    buttons speak Japanese too (Qt's own translation), then the program is ended."""
    with open(os.path.join(REPO, "res", "text", "ja.json"), encoding="utf-8") as f:
        texts = json.load(f)
    run = Run(program, package, None, deadline)
    run.language = "ja"
    try:
        run.start()
        run.wait_for("the Japanese program on the accessibility bus", run.application, 60)
        accept_notice_with_ok(run, texts)
        selection = run.wait_for("the monitor selection",
                                 lambda: run.window_with(pyatspi.ROLE_LABEL, texts["251"]), 30)
        press(find(selection, pyatspi.ROLE_PUSH_BUTTON, texts["252"]))

        def select_file_enabled():
            for window in run.windows():
                button = find(window, pyatspi.ROLE_PUSH_BUTTON, texts["151"])
                if button is not None and enabled(button):
                    return button
            return None

        press(run.wait_for("ファイル選択 enabled", select_file_enabled, 60))

        def file_dialog_buttons():
            for window in run.windows():
                if find(window, pyatspi.ROLE_TEXT) is None or find(window, pyatspi.ROLE_LABEL,
                                                                    texts["151"]) is not None:
                    continue
                names = [b.name for b in find_all(window, pyatspi.ROLE_PUSH_BUTTON)]
                if names:
                    return names
            return None

        names = run.wait_for("the file dialog", file_dialog_buttons, 30)
        english = [n for n in names if n.replace("&", "") in ("Open", "Cancel")]
        spoken = [n for n in names if JAPANESE.search(n)]
        if english or len(spoken) < 2:
            raise Failure(f"the file dialog's buttons should be Japanese, they are {names}")
        log(f"Japanese file dialog: buttons {spoken}")
    finally:
        run.stop()
        run.remove_folder()


# -- the status line, the details of a refusal, an interrupted update -----------------

PHASE_PERCENT = re.compile(r"^.+: \d{1,3}%")


def status_line(window):
    """The status line under the progress bar: the label described as the status."""
    for label in find_all(window, pyatspi.ROLE_LABEL):
        try:
            if label.description == text(1276):
                return label
        except Exception:
            continue
    return None


def status_text(window):
    label = status_line(window)
    return None if label is None else label.name


def expect_status(run, window, expected, what):
    run.wait_for(f"the status line saying {what} (\"{expected}\")",
                 lambda: status_text(window) == expected, 20)
    log(f"status line: \"{expected}\"")


def other_model_package(run):
    """The package made into a file for the model PV410 with pnutool beside the program:
    the model is the plaintext's text field after its two-byte kind."""
    folder = os.path.dirname(run.program)
    pnutool = next((p for p in (os.path.join(folder, "..", "tools", "pnutool"),
                                os.path.join(folder, "pnutool")) if os.access(p, os.X_OK)),
                   None)
    if pnutool is None:
        raise Failure(f"no pnutool beside {run.program} to make a file of another model")
    plain = os.path.join(run.folder, "sample.plain")
    other = os.path.join(run.folder, "pv410.pnu")
    subprocess.run([pnutool, "decrypt", run.package, plain], check=True, timeout=30)
    with open(plain, "r+b") as f:
        f.seek(2)
        f.write(b"PV410\0")
    subprocess.run([pnutool, "encrypt", plain, other], check=True, timeout=30)
    return other


def refuse_other_model(run, window):
    """Chooses a file of another model: the message's details name both models."""
    choose_file(run, window, other_model_package(run))
    alert = run.wait_for("the message refusing the other model's file",
                         lambda: next((w for w in run.windows()
                                       if w.getRole() == pyatspi.ROLE_ALERT), None), 60)
    details = find(alert, pyatspi.ROLE_PUSH_BUTTON, where=lambda b: "Details" in b.name)
    if details is None:
        raise Failure("the refusal's message has no Show Details button")
    press(details)
    wanted = "The file is for model PV410; this monitor is KT304A."
    run.wait_for(f"the details saying \"{wanted}\"",
                 lambda: any(wanted in t for t in all_texts(alert)), 10)
    log(f"details: \"{wanted}\"")
    press(find(alert, pyatspi.ROLE_PUSH_BUTTON, text(252)))
    run.wait_for("Select File enabled again after the refusal",
                 lambda: find(window, pyatspi.ROLE_PUSH_BUTTON, text(151), where=enabled), 20)
    expect_status(run, window, text(1270), "how to go on")


def sample_update_status(run, window, seen):
    """Notes a status line that shows a phase with its percent (while updating)."""
    status = status_text(window)
    if status and PHASE_PERCENT.match(status):
        seen.append(status)


def kill_midway_and_find_it_ready(program, package, home, deadline):
    """A run killed while it writes the monitor; the next start says that an interrupted
    update is ready to finish and that Update finishes it."""
    killed = Run(program, package, home, deadline)
    try:
        killed.start()
        killed.wait_for("the program on the accessibility bus", killed.application, 60)
        accept_notice(killed)
        choose_monitor(killed)
        window, old_version = main_window(killed)
        choose_file(killed, window)
        start_update(killed, window, old_version)
        confirm_warning(killed)
        # Killed once the preparation has been recorded: a phase after it is shown.
        early = (text(1140), text(1170))

        def writing():
            status = status_text(window)
            if status and PHASE_PERCENT.match(status) and not status.startswith(early):
                return status
            return None

        status = killed.wait_for("a writing phase with its percent in the status line",
                                 writing, 60)
        killed.process.kill()
        killed.process.wait(timeout=10)
        log(f"killed while the status line said \"{status}\"")
        again = Run(program, package, home, deadline)
        again.remove_folder()  # the same folders as the killed run
        again.folder, again.state_file = killed.folder, killed.state_file
        try:
            again.start()
            again.wait_for("the program on the accessibility bus", again.application, 60)
            accept_notice(again)

            def selection_or_window():
                for window in again.windows():
                    if find(window, pyatspi.ROLE_LABEL, text(251)) is not None:
                        return "selection"
                    if find(window, pyatspi.ROLE_PUSH_BUTTON, text(152)) is not None:
                        return window
                    if window.getRole() == pyatspi.ROLE_ALERT:
                        raise Failure(f"after the kill the program says {all_texts(window)}")
                return None

            resumed = again.wait_for("the monitor selection or the window after the kill",
                                     selection_or_window, 60)
            if resumed == "selection":
                choose_monitor(again)
                resumed = again.wait_for("the window after the kill",
                                         lambda: again.window_with(pyatspi.ROLE_PUSH_BUTTON,
                                                                   text(152)), 60)
            expect_status(again, resumed, text(1273), "an interrupted update is ready")
        finally:
            again.stop()
    finally:
        killed.stop()
        killed.remove_folder()


# -- the accessibility bus -------------------------------------------------------------

def start_accessibility_bus(deadline):
    """Starts the accessibility bus of this session and waits until it answers."""
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        raise Failure("no session bus: run this inside dbus-run-session")
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
           "org.a11y.Bus.GetAddress"]
    limit = min(time.monotonic() + 30, deadline)
    while subprocess.run(ask, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                         timeout=10).returncode != 0:
        if launcher.poll() is not None or time.monotonic() >= limit:
            raise Failure("the accessibility bus did not start")
        time.sleep(0.2)
    return launcher


def default_package(program):
    """The sample package beside the program: in the build tree or the installed data."""
    folder = os.path.dirname(program)
    for candidate in (os.path.join(folder, "..", "samples", "sample.pnu"),
                      os.path.join(folder, "..", "share", "lumaflash", "sample.pnu")):
        if os.path.isfile(candidate):
            return os.path.realpath(candidate)
    return None


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the lumaflash program to test")
    parser.add_argument("--package", help="the update file to apply (default: the sample "
                        "package beside the program)")
    parser.add_argument("--home", help="the program's home folder, kept afterwards (default: "
                        "a temporary one)")
    parser.add_argument("--timeout", type=float, default=240,
                        help="limit of the whole run in seconds (default 240)")
    return parser.parse_args()


def main():
    global pyatspi
    args = parse_arguments()
    program = os.path.realpath(args.program)
    package = os.path.realpath(args.package) if args.package else default_package(program)
    if not os.access(program, os.X_OK):
        print(f"acceptance: no program at {program}", file=sys.stderr)
        return 2
    if package is None or not os.path.isfile(package):
        print("acceptance: no sample package beside the program; name one with --package",
              file=sys.stderr)
        return 2
    TEXTS.update(load_texts())
    deadline = START + args.timeout

    # The last resort if a call into the bus itself hangs: end the run with a failure.
    def out_of_time(signum, frame):
        raise Failure(f"the run took longer than {args.timeout:.0f} s")
    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(int(args.timeout) + 1)

    launcher = None
    home = os.path.realpath(args.home) if args.home else None
    if home is not None and not os.path.isdir(home):
        print(f"acceptance: no folder at {home}", file=sys.stderr)
        return 2
    run = Run(program, package, home, deadline)
    try:
        launcher = start_accessibility_bus(deadline)
        import pyatspi as module
        pyatspi = module
        run.start()
        run.wait_for("the program on the accessibility bus", run.application, 60)
        accept_notice(run)
        choose_monitor(run)
        window, old_version = main_window(run)
        expect_status(run, window, text(1270), "how to go on")
        refuse_other_model(run, window)
        choose_file(run, window)
        expect_status(run, window, os.path.basename(run.package), "the file's name")
        new_version = start_update(run, window, old_version)
        confirm_warning(run)
        await_completion(run, window, new_version)
        await_exit(run)
        if not os.path.isfile(run.state_file):
            raise Failure("the emulated monitor's state file was not written")
        japanese_file_dialog(program, package, deadline)
        kill_midway_and_find_it_ready(program, package, home, deadline)
        log("passed")
        return 0
    except Failure as failure:
        log(f"FAILED: {failure}")
        if run.process is not None:
            print("--- the program's output ---\n" + run.program_output(), file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
        run.stop()
        if launcher is not None and launcher.poll() is None:
            launcher.terminate()
            try:
                launcher.wait(timeout=10)
            except subprocess.TimeoutExpired:
                launcher.kill()
        run.remove_folder()


if __name__ == "__main__":
    sys.exit(main())
