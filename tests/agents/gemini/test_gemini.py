"""Gemini CLI as it really runs, offline: the pinned npm package from the cache against the Gemini API
stand-in on 127.0.0.1, Ferrovel set up for a throw-away user by its own setup script, the client's raw
payloads logged by a second hook entry beside ours; headless (gemini -p) and interactive in tmux. One class
per case, each its own ctest."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import agentkit  # noqa: E402

PACKAGE = "@google/gemini-cli"
PINNED = "0.72.0"
BUILD = agentkit.build_folders()
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.json")) as f:
    SCENARIOS = json.load(f)

# Every event the client offers, for the raw log; ours are a subset.
ALL_EVENTS = ["SessionStart", "SessionEnd", "BeforeAgent", "AfterAgent", "BeforeModel", "AfterModel",
              "BeforeToolSelection", "BeforeTool", "AfterTool", "PreCompress", "Notification"]


def cancelled(p):
    r = p.get("tool_response") or {}
    return str(r.get("returnDisplay", "")).startswith("Command cancelled by user.") or \
        str(r.get("llmContent", "")).startswith("Command was cancelled by user")


def expected_line(p):
    """The event line a payload stands for in our design, or None: the oracle the lines are held to."""
    hook = p.get("hook_event_name")
    return {
        "SessionStart": "start", "BeforeAgent": "resume", "BeforeTool": "activity", "AfterAgent": "stop",
        "SessionEnd": "end",
        "Notification": "wait" if p.get("notification_type") == "ToolPermission" else None,
        "AfterTool": "stop" if cancelled(p) else "resume",
        "PreCompress": "activity" if p.get("trigger") == "manual" else None,
    }.get(hook)


class Gemini:
    def __init__(self):
        self.version, prefix = agentkit.npm_install(PACKAGE, os.environ.get("FERROVEL_GEMINI_VERSION") or PINNED)
        self.bin_dir = os.path.join(prefix, "node_modules", ".bin")
        self.user = agentkit.ThrowAwayUser("ferrovel-gemini-")
        self.work = os.path.join(self.user.root, "work")
        os.makedirs(self.work)
        self.standin = agentkit.StandIn("gemini", SCENARIOS, self.work)
        self.raw_log = os.path.join(self.work, "raw.ndjson")
        self.events = self.user.path(".ferrovel", "events.ndjson")
        self.settings = self.user.path(".gemini", "settings.json")
        self.tmux = None
        self._configure()

    def env(self):
        env = dict(self.user.env)
        env["PATH"] = self.bin_dir + ":" + env["PATH"]
        env.update({"GEMINI_API_KEY": "standin-key", "GOOGLE_GEMINI_BASE_URL": self.standin.url,
                    "GEMINI_CLI_TRUST_WORKSPACE": "true", "NO_BROWSER": "1"})
        return env

    def _configure(self):
        # API-key auth chosen, no update check, no tips, no telemetry: no dialogs, nothing leaves the machine.
        os.makedirs(self.user.path(".gemini"))
        self.before = json.dumps(
            {"security": {"auth": {"selectedType": "gemini-api-key"}, "folderTrust": {"enabled": False}},
             "general": {"enableAutoUpdate": False, "enableAutoUpdateNotification": False},
             "privacy": {"usageStatisticsEnabled": False}, "ui": {"hideTips": True},
             "telemetry": {"enabled": False}}, indent=2) + "\n"
        with open(self.settings, "w") as f:
            f.write(self.before)

    def setup(self, *args):
        return subprocess.run([os.path.join(BUILD["share"], "setup", "install.sh"), *args], env=self.env(),
                              cwd=self.user.home, capture_output=True, text=True, timeout=300)

    def add_raw_logger(self):
        with open(self.settings) as f:
            settings = json.load(f)
        raw = {"hooks": [{"type": "command", "name": "raw", "command": agentkit.raw_logger_command(self.raw_log),
                          "timeout": 10000}]}
        for event in ALL_EVENTS:
            if event not in ("BeforeModel", "AfterModel", "BeforeToolSelection"):
                settings["hooks"].setdefault(event, []).append(raw)
        with open(self.settings, "w") as f:
            json.dump(settings, f, indent=2)

    def headless(self, prompt, *args, timeout=240):
        return subprocess.run([os.path.join(self.bin_dir, "gemini"), "-p", prompt, *args], env=self.env(),
                              cwd=self.user.project, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)

    def interactive(self):
        self.tmux = agentkit.Tmux(self.work)
        self.tmux.start([os.path.join(self.bin_dir, "gemini")], self.env(), self.user.project)
        self.tmux.wait_for(lambda s: "Type your message" in s, 120, "the prompt")
        # The prompt shows before the client has finished starting; a prompt typed then is only queued.
        time.sleep(3)
        self.tmux.wait_for(lambda s: "Initializing" not in s, 120, "the client to be ready")
        return self.tmux

    def raw(self):
        return agentkit.read_ndjson(self.raw_log)

    def lines(self):
        return [l for l in agentkit.read_ndjson(self.events) if l.get("src") == "gemini"]

    def rows(self):
        return agentkit.rows_of(BUILD["rows"], self.events)

    def close(self):
        agentkit.close_session(self)


class GeminiCase(unittest.TestCase):
    interactive = False

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.g = Gemini()
        r = self.g.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.g.add_raw_logger()
        if self.interactive:
            self.t = self.g.interactive()

    def tearDown(self):
        self.g.close()

    def prompt(self, text):
        self.t.type(text)
        time.sleep(0.5)
        self.t.keys("Enter")

    def raw_of(self, hook):
        return [p for p in self.g.raw() if p.get("hook_event_name") == hook]

    def wait_raw(self, hook, count=1, timeout=180):
        return agentkit.wait_until(lambda: len(self.raw_of(hook)) >= count, timeout, hook)

    def check_lines_follow_payloads(self):
        # The client does not wait for SessionEnd hooks when it exits: either entry may be cut off, so
        # the session's end is left out of the comparison.
        raw, wanted = self.wanted_lines()
        got = [(l["id"], l["event"], l.get("folder")) for l in self.lines_before_end()]
        self.assertEqual(got, wanted, "our lines do not follow the client's payloads:\n"
                         + "\n".join(json.dumps(p)[:300] for p in raw))

    def lines_before_end(self):
        return [l for l in self.g.lines() if l["event"] != "end"]

    def wanted_lines(self):
        """The lines the payloads logged so far stand for, once as many of ours are in."""
        raw = [p for p in self.g.raw() if p.get("hook_event_name") != "SessionEnd"]
        wanted = [(p["session_id"], expected_line(p), p.get("cwd")) for p in raw if expected_line(p)]
        agentkit.catch_up(self.lines_before_end, len(wanted))
        return raw, wanted

    def timeline(self):
        self.wanted_lines()
        session = self.raw_of("SessionStart")[0]["session_id"]
        return [(step["event"], row["status"] if row else None, [c["outcome"] for c in step["calls"]])
                for step, row in agentkit.session_steps(self.g.rows(), session)]


class Headless(GeminiCase):
    def test(self):
        cases = {
            "plain": ([], ["start", "resume", "stop", "end"], "DEPARTED"),
            "bash": (["--yolo"], ["start", "resume", "activity", "resume", "stop", "end"], "DEPARTED"),
            # An API error: no turn end comes, the run ends and the session with it.
            "apierror": ([], ["start", "resume", "end"], "ON TIME"),
        }
        for name, (args, events, last) in cases.items():
            with self.subTest(name):
                before = len(self.g.lines())
                r = self.g.headless(f"do it [[scenario:{name}]]", *args)
                self.assertNotIn("ferrovel-hook", r.stdout + r.stderr)
                tl = [s for s in self.timeline_of_last() if s[0] != "end"]
                self.assertEqual([s[0] for s in tl], [e for e in events if e != "end"])
                self.assertEqual(tl[-1][1], last)
                self.assertGreater(len(self.g.lines()), before)
        self.check_lines_follow_payloads()

    def timeline_of_last(self):
        self.wanted_lines()
        session = self.raw_of("SessionStart")[-1]["session_id"]
        return [(step["event"], row["status"] if row else None)
                for step, row in agentkit.session_steps(self.g.rows(), session)]


class PermissionApproved(GeminiCase):
    interactive = True

    def test(self):
        self.prompt("make the marker [[scenario:bash]]")
        self.t.wait_for(lambda s: "Allow execution" in s, 90, "the permission prompt")
        self.wait_raw("Notification")
        tl = self.timeline()
        self.assertEqual(tl[-1][:2], ("wait", "FERROVEL"))
        self.assertEqual(tl[-1][2], ["wait"])
        self.t.answer("Enter", lambda s: "Allow execution" in s, done=lambda: self.raw_of("AfterTool"),
                      what="the permission prompt")
        self.wait_raw("AfterAgent")
        tl = self.timeline()
        self.assertEqual([s[0] for s in tl], ["start", "resume", "activity", "wait", "resume", "stop"])
        self.assertEqual(tl[4][1], "ON TIME")
        self.assertEqual(tl[5][1], "DEPARTED")
        self.check_lines_follow_payloads()


class QuestionAtEnd(GeminiCase):
    interactive = True

    def test(self):
        self.prompt("which one? [[scenario:question]]")
        self.wait_raw("AfterAgent")
        lines = self.g.lines()
        self.assertEqual(lines[-1]["event"], "stop")
        self.assertEqual(lines[-1].get("note"), "question")
        self.check_lines_follow_payloads()


class EscDuringLongTool(GeminiCase):
    interactive = True

    def test(self):
        self.prompt("wait for it [[scenario:long]]")
        self.t.answer("Enter", lambda s: "Allow execution" in s, what="the permission prompt")
        self.t.answer("Escape", lambda s: "esc to cancel" in s.lower(), done=lambda: self.raw_of("AfterTool"),
                      what="the running tool")
        self.wait_raw("AfterTool")
        tl = self.timeline()
        self.assertEqual([s[0] for s in tl], ["start", "resume", "activity", "wait", "stop"])
        self.assertEqual(tl[-1][1], "STOPPED")
        self.assertEqual(self.raw_of("AfterAgent"), [])
        self.check_lines_follow_payloads()


class Setup(unittest.TestCase):
    """Setup, setup again and uninstall: byte for byte, with the agent present, absent, and with a
    settings file it cannot read."""

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.g = Gemini()

    def tearDown(self):
        self.g.close()

    def read(self):
        with open(self.g.settings) as f:
            return f.read()

    def test_present(self):
        r = self.g.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Gemini CLI: hooks added", r.stdout)
        settings = json.loads(self.read())
        self.assertEqual(settings["security"]["auth"]["selectedType"], "gemini-api-key")
        ours = {e for e, groups in settings["hooks"].items()
                for g in groups for h in g["hooks"] if "ferrovel-hook" in h["command"]}
        self.assertEqual(ours, {"SessionStart", "BeforeAgent", "BeforeTool", "Notification", "AfterTool",
                                "AfterAgent", "PreCompress", "SessionEnd"})
        once = self.read()
        self.assertEqual(self.g.setup().returncode, 0)
        self.assertEqual(self.read(), once, "setting up again changes nothing")
        with open(self.g.user.path(".ferrovel", "setup.json")) as f:
            self.assertIn('"gemini":"installed"', f.read())
        r = self.g.setup("--uninstall")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(self.read(), self.g.before)
        # The client reads the file without complaint, and runs no hook of ours.
        r = self.g.headless("do it [[scenario:plain]]")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(self.g.events) and self.g.lines())

    def test_absent(self):
        env = self.g.env()
        env["PATH"] = "/usr/bin:/bin"
        os.remove(self.g.settings)
        os.rmdir(self.g.user.path(".gemini"))
        r = subprocess.run([os.path.join(BUILD["share"], "setup", "install.sh")], env=env, cwd=self.g.user.home,
                           capture_output=True, text=True, timeout=300)
        self.assertIn("Gemini CLI: not installed", r.stdout)
        self.assertFalse(os.path.exists(self.g.user.path(".gemini")))
        with open(self.g.user.path(".ferrovel", "setup.json")) as f:
            self.assertIn('"gemini":"absent"', f.read())

    def test_invalid(self):
        broken = '{"security": {"auth": {"selectedType": "gemini-api-key"}},, }\n'
        with open(self.g.settings, "w") as f:
            f.write(broken)
        r = self.g.setup()
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("settings.json was left unchanged", r.stderr)
        self.assertEqual(self.read(), broken)
        r = self.g.setup("--uninstall")
        self.assertEqual(self.read(), broken)
