#!/usr/bin/python3
"""The real binary read through the accessibility bus, as a screen reader reads it: the card opened from the
tray, the events sent when a row changes, and the names of every control in every window.

Runs on the test desktop (scripts/with-desktop); starts an accessibility bus of its own on that desktop's
session bus. Usage: screen_reader_test.py FERROVEL_BINARY"""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

import dbus
import pyatspi
from gi.repository import GLib

BINARY = sys.argv.pop(1) if len(sys.argv) > 1 else ""
SKIP = 77


def now_ms():
    return int(time.time() * 1000)


def wait_until(check, limit=10.0):
    end = time.monotonic() + limit
    while time.monotonic() < end:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    return check()


def states(acc):
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def walk(acc, depth=0):
    yield acc
    if depth > 30:
        return
    for child in acc:
        if child is not None:
            yield from walk(child, depth + 1)


class Ferrovel:
    """The binary on a home of its own; its home comes from the user database, so it gets one through
    nss_wrapper."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()
        root = self.dir.name
        self.shared = os.path.join(root, "home", ".ferrovel")
        for sub in ("home/.ferrovel", "config", "data"):
            os.makedirs(os.path.join(root, sub), exist_ok=True)
        with open(os.path.join(root, "passwd"), "w") as f:
            f.write(f"tester:x:{os.getuid()}:{os.getgid()}:Tester:{root}/home:/bin/sh\n")
        with open(os.path.join(root, "group"), "w") as f:
            f.write(f"tester:x:{os.getgid()}:\n")
        with open(os.path.join(self.shared, "setup.json"), "w") as f:
            json.dump({"setupVersion": 2, "claude": True, "zsh": True, "at": now_ms() - 3_600_000}, f)
        self.process = None

    def start(self, *arguments):
        env = dict(os.environ)
        env.update(
            HOME=os.path.join(self.dir.name, "home"),
            LD_PRELOAD="libnss_wrapper.so",
            NSS_WRAPPER_PASSWD=os.path.join(self.dir.name, "passwd"),
            NSS_WRAPPER_GROUP=os.path.join(self.dir.name, "group"),
            NSS_WRAPPER_DISABLE_DEEPBIND="1",
            ASAN_OPTIONS=(env.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0").lstrip(":"),
            XDG_CONFIG_HOME=os.path.join(self.dir.name, "config"),
            XDG_DATA_HOME=os.path.join(self.dir.name, "data"),
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        )
        env.pop("QT_QPA_PLATFORMTHEME", None)
        self.process = subprocess.Popen([BINARY, *arguments], env=env)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.dir.cleanup()

    def append(self, **event):
        line = {"v": 1, "ts": now_ms(), "src": "claude", "kind": "agent"}
        line.update(event)
        with open(os.path.join(self.shared, "events.ndjson"), "a") as f:
            f.write(json.dumps(line) + "\n")

    def application(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                pass
        return None

    def tray_item(self):
        bus = dbus.SessionBus()
        watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
        items = watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                            dbus_interface="org.freedesktop.DBus.Properties")
        for item in items:
            name = str(item).split("/")[0]
            try:
                pid = bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").GetConnectionUnixProcessID(
                    name, dbus_interface="org.freedesktop.DBus")
            except dbus.DBusException:
                continue
            if pid == self.process.pid:
                return name
        return None

    def activate_tray(self):
        name = wait_until(self.tray_item)
        item = dbus.SessionBus().get_object(name, "/StatusNotifierItem")
        item.Activate(10, 10, dbus_interface="org.kde.StatusNotifierItem")

    def click_tray_menu(self, label):
        """Clicks a line of the tray item's own menu, as the tray host would."""
        name = wait_until(self.tray_item)
        menu = dbus.SessionBus().get_object(name, "/MenuBar")
        _, layout = menu.GetLayout(0, -1, ["label"], dbus_interface="com.canonical.dbusmenu")

        def find(node):
            ident, props, children = node
            if str(props.get("label", "")) == label:
                return int(ident)
            for child in children:
                found = find(child)
                if found is not None:
                    return found
            return None
        ident = find(layout)
        if ident is None:
            raise AssertionError(f"no menu line {label}")
        menu.Event(ident, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                   dbus_interface="com.canonical.dbusmenu")

    def window(self, name, limit=10.0):
        def find():
            app = self.application()
            if app is None:
                return None
            for w in app:
                if w is not None and w.name == name:
                    return w
            return None
        return wait_until(find, limit)


def x_window(title):
    """The X window of that title, once it is mapped."""
    def find():
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None
    return wait_until(find)


def run_events(kinds, action, until, limit=8.0):
    """Listens for the event kinds while action runs; stops when until(events) holds or after limit
    seconds. Returns the events seen as (type, source name, source role, detail string, detail1, source
    description)."""
    seen = []

    def on_event(event):
        try:
            seen.append((event.type, event.source.name, event.source.getRoleName(), str(event.any_data),
                         event.detail1, event.source.description))
        except Exception:
            return
        if until(seen):
            pyatspi.Registry.stop()

    for kind in kinds:
        pyatspi.Registry.registerEventListener(on_event, kind)
    timers = [GLib.timeout_add(300, lambda: action() and False),
              GLib.timeout_add(int(limit * 1000), lambda: pyatspi.Registry.stop() or False)]
    pyatspi.Registry.start()
    # A timer left behind would stop, or act in, the next call's loop.
    for timer in timers:
        if GLib.MainContext.default().find_source_by_id(timer):
            GLib.source_remove(timer)
    for kind in kinds:
        pyatspi.Registry.deregisterEventListener(on_event, kind)
    return seen


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        session = dbus.SessionBus()
        if not wait_until(lambda: session.name_has_owner("org.a11y.Bus")):
            raise RuntimeError("the accessibility bus did not come up")

    @classmethod
    def tearDownClass(cls):
        cls.bus.terminate()
        cls.bus.wait()

    def setUp(self):
        self.app = Ferrovel()
        self.addCleanup(self.app.stop)

    def agent_waiting(self, agent="a11y-agent", title="Tidy up"):
        self.app.append(id=agent, event="start", folder="/tmp/harbour")
        self.app.append(id=agent, event="resume", title=title)
        self.app.append(id=agent, event="wait", note="Claude needs your permission to use Bash")

    def test_card_is_a_named_window_with_its_summary_rows_and_items(self):
        self.agent_waiting()
        self.app.start("--background")
        self.app.activate_tray()
        card = self.app.window("Ferrovel card")
        self.assertIsNotNone(card, "the open card is not in the application's accessible tree")
        self.assertIn(card.getRoleName(), ("frame", "window"))
        everything = list(walk(card))
        names = [(a.getRoleName(), a.name) for a in everything]
        print("card:", *names, sep="\n  ")
        # The summary, read as the card shows it.
        self.assertTrue(any(r == "label" and "needs you" in n.lower() for r, n in names), names)
        # The waiting agent's row reads as the board reads it, as one element.
        rows = [a for a in everything if "needs your permission to use Bash" in a.name]
        self.assertTrue(rows, names)
        self.assertIn("harbour, Tidy up, platform", rows[0].name)
        self.assertEqual(rows[0].childCount, 0)
        # Every line has its role; switches say whether they are on.
        by_name = {a.name: a for a in everything}
        for name in ("Open board", "Settings…", "Quit Ferrovel"):
            self.assertIn(name, by_name, names)
            self.assertEqual(by_name[name].getRoleName(), "push button", name)
        switches = [a for a in everything if a.getRoleName() in ("check box", "toggle button")]
        self.assertTrue(switches, names)
        for switch in switches:
            self.assertTrue(switch.name, names)
            self.assertNotIn("checked", states(switch), switch.name)
        # Every element shown that takes the focus has a name.
        for a in everything:
            if {"focusable", "showing"} <= states(a):
                self.assertTrue(a.name, f"a {a.getRoleName()} with no name")
        # The focus is in the card while it is open.
        self.assertTrue(wait_until(lambda: any("focused" in states(a) for a in walk(card))),
                        "nothing in the open card has the focus")
        # A switch pressed through its action reads as checked.
        floating = by_name["Float board on top"]
        floating.queryAction().doAction(0)

        def float_checked():
            window = self.app.window("Ferrovel card")
            if window is None:
                self.app.activate_tray()
                return False
            return any(a.name == "Float board on top" and "checked" in states(a) for a in walk(window))
        self.assertTrue(wait_until(float_checked), "the float switch does not read as checked")

    def test_a_status_change_and_a_new_waiting_agent_are_announced(self):
        self.app.append(id="a11y-run", event="start", folder="/tmp/harbour")
        self.app.append(id="a11y-run", event="resume", title="Tidy up")
        self.app.start()
        self.assertIsNotNone(self.app.window("Ferrovel"))

        def wait():
            self.app.append(id="a11y-run", event="wait", note="Claude needs your permission to use Bash")
            # The user answers: the agent runs on.
            GLib.timeout_add(1200, lambda: self.app.append(id="a11y-run", event="resume", title="Tidy up") and False)
            return True

        events = run_events(["object:", "window:"], wait, lambda e: False, 3)
        print("events:", *events, sep="\n  ")
        renamed = [e[1] for e in events if e[0] == "object:property-change:accessible-name"]
        # The row's new name is sent as it starts to wait, then again as it runs on; the card at the top
        # counts the agent that needs the user.
        waiting = "harbour, Tidy up, platform 1, FERROVEL. claude · needs your permission to use Bash"
        self.assertIn(waiting, renamed)
        self.assertIn("Needs you: 1", renamed)
        after = renamed[renamed.index(waiting) + 1:]
        self.assertTrue(any(n.startswith("harbour, Tidy up, platform 1, ") and "permission" not in n
                            for n in after), renamed)
        self.assertIn("Needs you: 0", after)
        # The row that changed is one the keyboard reaches, so the change is heard when it has the focus.
        board = self.app.window("Ferrovel")
        rows = [a for a in walk(board) if a.name.startswith("harbour, Tidy up")]
        self.assertTrue(rows and "focusable" in states(rows[0]), rows)

    def test_an_agent_that_starts_to_wait_is_announced_with_every_window_hidden(self):
        # Launched at login, so no window of Ferrovel's is open; the voice does not call waiting agents.
        os.makedirs(os.path.join(self.app.dir.name, "config", "Ferrovel"), exist_ok=True)
        with open(os.path.join(self.app.dir.name, "config", "Ferrovel", "Ferrovel.ini"), "w") as f:
            f.write("[General]\nvoice.speakWait=false\n")
        self.app.append(id="a11y-run", event="start", folder="/tmp/harbour")
        self.app.append(id="a11y-run", event="resume", title="Tidy up")
        self.app.start("--background")
        self.assertTrue(wait_until(self.app.application), "not on the accessibility bus")
        shown = []

        def wait():
            self.app.append(id="a11y-run", event="wait", note="Claude needs your permission to use Bash")

            # While the agent waits, the notice is among the application's children, read as it was heard.
            def look():
                shown.extend((c.getRoleName(), c.name, c.description, states(c))
                             for c in self.app.application() if c is not None)
                self.app.append(id="a11y-run", event="resume", title="Tidy up")
                return False
            GLib.timeout_add(1200, look)
            return True

        events = run_events(["object:state-changed:showing"], wait, lambda e: False, 3)
        print("events:", *events, sep="\n  ")
        notices = [(e[1], e[5], e[4]) for e in events if e[2] == "notification"]
        # A screen reader speaks a notification as it starts to show, from any application: here, the
        # agent that needs the user, with the platform and what it asks. Once the agent runs on, it goes.
        self.assertEqual(notices, [
            ("harbour, Tidy up needs you", "Platform 1. claude · needs your permission to use Bash", 1),
            ("harbour, Tidy up needs you", "Platform 1. claude · needs your permission to use Bash", 0),
        ])
        self.assertIn(("notification", "harbour, Tidy up needs you",
                       "Platform 1. claude · needs your permission to use Bash"), [s[:3] for s in shown])
        self.assertTrue(all("showing" in s[3] for s in shown if s[0] == "notification"), shown)
        self.assertEqual([c for c in self.app.application() if c is not None], [])

    def open_card(self):
        """Opens the card from the tray as a click does; clicks once more should a window that the window
        manager activates just then have closed it, as a popup closes when another window comes up."""
        for _ in range(2):
            self.app.activate_tray()
            card = self.app.window("Ferrovel card", limit=3)
            if card is not None:
                return card
        return None

    def test_focus_goes_back_where_it_was_when_the_card_closes(self):
        self.app.start()
        board = self.app.window("Ferrovel")
        self.assertIsNotNone(board)
        subprocess.run(["xdotool", "windowactivate", "--sync", x_window("Ferrovel")], check=True)
        menu = next(a for a in walk(board) if a.name == "Menu")
        menu.queryComponent().grabFocus()
        self.assertTrue(wait_until(lambda: "focused" in states(menu)))

        def focused(events):
            """What took the focus, as a screen reader follows it."""
            return [(e[1], e[2]) for e in events if e[0] == "object:state-changed:focused" and e[4] == 1]

        def has_focus_in(card):
            """The focus is in the open card: on the card itself, read as its summary."""
            return any("focused" in states(a) and "RUNNING" in a.name for a in walk(card))

        def close_and_follow(card, how):
            def close():
                if how == "Escape":
                    subprocess.run(["xdotool", "key", "Escape"], check=True)
                elif how == "a click outside":
                    subprocess.run(["xdotool", "mousemove", "1270", "795", "click", "1"], check=True)
                else:
                    line = next(a for a in walk(card) if "ute voice" in a.name)
                    line.queryAction().doAction(0)
                return True
            events = run_events(["object:state-changed:focused"], close, lambda e: bool(focused(e)), 5)
            self.assertTrue(wait_until(lambda: self.app.window("Ferrovel card", limit=0) is None))
            return focused(events)

        # However the card closes, the screen reader is told the focus is back on the board's menu button.
        for how in ("Escape", "a click outside", "its mute line"):
            with self.subTest(how=how):
                # The card opens at the pointer, away from where the click outside lands.
                subprocess.run(["xdotool", "mousemove", "300", "300"], check=True)
                card = self.open_card()
                self.assertIsNotNone(card)
                self.assertTrue(wait_until(lambda: has_focus_in(card)))
                self.assertEqual(close_and_follow(card, how), [("Menu", "push button")])
                self.assertIn("active", states(board))

        # From another window of Ferrovel's, the focus goes back to the control it was on there.
        card = self.open_card()
        next(a for a in walk(card) if a.name == "Settings\u2026").queryAction().doAction(0)
        settings = self.app.window("Ferrovel Settings")
        self.assertIsNotNone(settings)
        self.assertTrue(wait_until(lambda: "active" in states(settings)))
        quiet = next(a for a in walk(settings) if a.name == "Quiet hours" and a.getRoleName() == "check box")
        quiet.queryComponent().grabFocus()
        self.assertTrue(wait_until(lambda: "focused" in states(quiet)))
        card = self.open_card()
        self.assertIsNotNone(card)
        self.assertTrue(wait_until(lambda: has_focus_in(card)))
        self.assertEqual(close_and_follow(card, "Escape"), [("Quiet hours", "check box")])
        self.assertIn("active", states(settings))

        # Another program's window had the keyboard: it has it again once the card is gone.
        terminal = subprocess.Popen(["xterm", "-T", "a11y-terminal"], stderr=subprocess.DEVNULL)
        self.addCleanup(terminal.wait)
        self.addCleanup(terminal.terminate)
        window = subprocess.run(["xdotool", "search", "--sync", "--name", "^a11y-terminal$"],
                                capture_output=True, text=True, check=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowactivate", "--sync", window], check=True)
        self.assertIsNotNone(self.open_card())
        subprocess.run(["xdotool", "key", "Escape"], check=True)
        self.assertTrue(wait_until(lambda: self.app.window("Ferrovel card", limit=0) is None))
        focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        self.assertEqual(focus, window)
        self.assertNotIn("active", states(board))
        self.assertNotIn("active", states(settings))

    def unnamed_controls(self, window):
        """The controls shown in the window that a screen reader would read as their role alone."""
        controls = {"push button", "toggle button", "check box", "radio button", "combo box", "spin button",
                    "slider", "text", "password text", "entry", "menu item", "link", "list", "table"}
        missing = []
        for a in walk(window):
            st = states(a)
            if "showing" not in st:
                continue
            if (a.getRoleName() in controls or "focusable" in st) and not a.name.strip():
                missing.append(f"{a.getRoleName()} under {a.parent.getRoleName()} '{a.parent.name}'")
        return missing

    def undescribed_controls(self, window):
        """The controls the keyboard reaches that do not say what they do: each needs a name and a description.
        The choices of a list say what they are by their names alone."""
        missing = []
        for a in walk(window):
            st = states(a)
            if a.getRoleName() in ("list item", "menu item"):
                continue
            # A description that only says the name again tells nothing.
            if {"showing", "focusable"} <= st and (not a.name.strip() or a.description.strip() in ("", a.name)):
                missing.append(f"{a.getRoleName()} '{a.name}' under {a.parent.getRoleName()} '{a.parent.name}'")
        return missing

    def open_about(self, board):
        """Opens About from the board's menu with the keyboard, as a user would."""
        menu = next(a for a in walk(board) if a.name == "Menu")
        subprocess.run(["xdotool", "windowactivate", "--sync", x_window("Ferrovel")], check=True)
        menu.queryComponent().grabFocus()
        self.assertTrue(wait_until(lambda: "focused" in states(menu)), "the menu button takes no focus")
        # Space opens the menu; its second line is About.
        subprocess.run(["xdotool", "key", "space"], check=True)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "Down", "Down", "Return"], check=True)
        return self.app.window("About Ferrovel")

    def test_every_control_in_every_window_has_a_name(self):
        # No setup yet: the welcome window opens.
        os.remove(os.path.join(self.app.shared, "setup.json"))
        self.app.start()
        welcome = wait_until(lambda: next((w for w in (self.app.application() or [])
                                           if w is not None and w.name == "Set up Ferrovel"), None))
        self.assertIsNotNone(welcome, "no welcome window")
        self.assertEqual(self.unnamed_controls(welcome), [])
        self.assertEqual(self.undescribed_controls(welcome), [])
        # Settings, from the card.
        self.app.activate_tray()
        card = self.app.window("Ferrovel card")
        self.assertIsNotNone(card)
        self.assertEqual(self.unnamed_controls(card), [])
        # The uninstall line unfolds the command and its copy button: they are described too.
        next(a for a in walk(card) if a.name == "Uninstall\u2026").queryAction().doAction(0)
        self.assertTrue(wait_until(lambda: any(a.name == "Copy" and "showing" in states(a) for a in walk(card))))
        described = [(a.getRoleName(), a.name, a.description) for a in walk(card) if "focusable" in states(a)]
        print("card:", *described, sep="\n  ")
        self.assertEqual(self.undescribed_controls(card), [])
        settings_line = next(a for a in walk(card) if a.name == "Settings…")
        settings_line.queryAction().doAction(0)
        settings = self.app.window("Ferrovel Settings")
        self.assertIsNotNone(settings, "no settings window")
        named = [(a.getRoleName(), a.name, a.description) for a in walk(settings) if "showing" in states(a)]
        print("settings:", *named, sep="\n  ")
        self.assertEqual(self.unnamed_controls(settings), [])
        self.assertEqual(self.undescribed_controls(settings), [])
        by_name = {a.name: a for a in walk(settings) if a.getRoleName() != "label"}
        self.assertEqual(by_name["An agent needs you"].description, "Speak when an agent needs you")
        # A combo box is named by its choice and labelled by the text before it.
        minutes = next(a for a in walk(settings) if a.getRoleName() == "combo box")
        self.assertEqual(minutes.name, "2 min")
        self.assertEqual(minutes.description, "A job that runs 2 minutes or more is called when it is done")
        labels = [t.name for r in minutes.getRelationSet()
                  if r.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for t in (r.getTarget(i) for i in range(r.getNTargets()))]
        self.assertEqual(labels, ["A job is long after"])
        # The board, opened from the tray.
        self.app.click_tray_menu("Open board")
        board = self.app.window("Ferrovel")
        self.assertIsNotNone(board)
        self.assertEqual(self.unnamed_controls(board), [])
        self.assertEqual(self.undescribed_controls(board), [])
        # The slider and the time editors say their values in words.
        self.assertRegex(by_name["Volume"].description, r"^(Silent|\d+ percent)$")
        for editor in ("Quiet hours from", "Quiet hours to"):
            self.assertRegex(by_name[editor].description, r"^No voice from \d\d?:\d\d( [AP]M)? to ")
        volume = by_name["Volume"].queryValue()
        volume.currentValue = 40
        self.assertTrue(wait_until(lambda: by_name["Volume"].description == "40 percent"),
                        by_name["Volume"].description)
        volume.currentValue = 0
        self.assertTrue(wait_until(lambda: by_name["Volume"].description == "Silent"),
                        by_name["Volume"].description)

    def test_about_reads_as_text_with_every_part_named(self):
        self.app.start()
        board = self.app.window("Ferrovel")
        self.assertIsNotNone(board)
        about = self.open_about(board)
        self.assertIsNotNone(about, "no About window")
        parts = [(a.getRoleName(), a.name, a.description) for a in walk(about)]
        print("about:", *parts, sep="\n  ")
        self.assertEqual(about.name, "About Ferrovel")
        self.assertTrue(about.description)
        self.assertEqual(self.unnamed_controls(about), [])
        self.assertEqual(self.undescribed_controls(about), [])
        # Its text reads as words, not as markup, and says the version and the privacy note.
        texts = [a.name for a in walk(about) if a.getRoleName() == "label"]
        self.assertTrue(any("Version " in t and "Your data stays on this computer." in t for t in texts), texts)
        self.assertFalse([t for t in texts if "<" in t or "&amp;" in t], texts)
        # Every picture shown has a name.
        self.assertFalse([a for a in walk(about) if a.getRoleName() == "image" and not a.name], parts)


if __name__ == "__main__":
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        if os.environ.get("FERROVEL_TEST_DESKTOP"):
            sys.exit("the test desktop is missing")
        print("skipped: needs the test desktop (scripts/with-desktop)")
        sys.exit(SKIP)
    unittest.main(verbosity=2)
