"""OpenCode as it really runs, offline: the pinned npm package (a native binary) from the cache against the
chat-completions stand-in on 127.0.0.1, Ferrovel's plugin installed by its own setup script for a
throw-away user, and a second plugin of the tests' logging what OpenCode hands plugins; `opencode run` and
the TUI in tmux."""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import agentkit  # noqa: E402

PACKAGE = "opencode-ai"
PINNED = "1.19.5"
BUILD = agentkit.build_folders()
with open(os.path.join(HERE, "scenarios.json")) as f:
    SCENARIOS = json.load(f)


def expected_lines(raw, session):
    """The lines the client's own events stand for in our design: the oracle the lines are held to."""
    out, failed = [], False
    for e in raw:
        p = e.get("properties") or {}
        sid = p.get("sessionID") or (p.get("info") or {}).get("id")
        if sid != session:
            continue
        t = e["type"]
        if t == "session.created" and not p["info"].get("parentID"):
            out.append("start")
        elif t == "chat.message":
            out.append("resume")
            failed = False
        elif t == "tool.execute.before":
            out.append("activity")
        elif t == "tool.execute.after" and not failed:
            out.append("resume")
        elif t == "permission.asked":
            out.append("wait")
        elif t == "permission.replied" and p.get("reply") not in ("reject", None):
            out.append("resume")
        elif t == "session.error":
            failed = True
        elif t == "session.idle":
            out.append("stop")
        elif t == "session.compacted":
            out.append("activity")
        elif t == "session.deleted":
            out.append("end")
    return out


class OpenCode:
    def __init__(self, permission_ask=False):
        self.version, prefix = agentkit.npm_install(PACKAGE, os.environ.get("FERROVEL_OPENCODE_VERSION") or PINNED)
        self.bin_dir = os.path.join(prefix, "node_modules", ".bin")
        self.user = agentkit.ThrowAwayUser("ferrovel-opencode-")
        self.work = os.path.join(self.user.root, "work")
        os.makedirs(self.work)
        self.standin = agentkit.StandIn("chat", SCENARIOS, self.work)
        self.raw_log = os.path.join(self.work, "raw.ndjson")
        self.events = self.user.path(".ferrovel", "events.ndjson")
        self.config_dir = self.user.path(".config", "opencode")
        self.plugin = os.path.join(self.config_dir, "plugins", "ferrovel.js")
        self.tmux = None
        os.makedirs(self.config_dir)
        config = {"provider": {"standin": {"npm": "@ai-sdk/openai-compatible", "name": "standin",
                                           "options": {"baseURL": self.standin.url + "/v1", "apiKey": "sk-standin"},
                                           "models": {"stand-in": {"name": "stand-in", "tool_call": True}}}},
                  "model": "standin/stand-in", "small_model": "standin/stand-in", "autoupdate": False,
                  "share": "disabled"}
        if permission_ask:
            config["permission"] = {"bash": "ask"}
        with open(os.path.join(self.config_dir, "opencode.json"), "w") as f:
            json.dump(config, f, indent=2)

    def env(self):
        env = dict(self.user.env)
        env["PATH"] = self.bin_dir + ":" + env["PATH"]
        env.update({"OPENCODE_DISABLE_AUTOUPDATE": "1", "OPENCODE_DISABLE_MODELS_FETCH": "1",
                    "OPENCODE_DISABLE_LSP_DOWNLOAD": "1", "FERROVEL_RAW_LOG": self.raw_log})
        return env

    def setup(self, *args):
        return subprocess.run([os.path.join(BUILD["share"], "setup", "install.sh"), *args], env=self.env(),
                              cwd=self.user.home, capture_output=True, text=True, timeout=300)

    def add_raw_logger(self):
        shutil.copy(os.path.join(HERE, "raw-events.js"), os.path.join(self.config_dir, "plugins", "raw-events.js"))

    def run(self, prompt, timeout=240):
        return subprocess.run([os.path.join(self.bin_dir, "opencode"), "run", prompt], env=self.env(),
                              cwd=self.user.project, capture_output=True, text=True, timeout=timeout,
                              stdin=subprocess.DEVNULL)

    def interactive(self):
        self.tmux = agentkit.Tmux(self.work)
        self.tmux.start([os.path.join(self.bin_dir, "opencode")], self.env(), self.user.project)
        self.tmux.wait_for(lambda s: "Ask anything" in s, 120, "the prompt")
        return self.tmux

    def raw(self):
        return agentkit.read_ndjson(self.raw_log)

    def lines(self):
        return [l for l in agentkit.read_ndjson(self.events) if l.get("src") == "opencode"]

    def rows(self):
        return agentkit.rows_of(BUILD["rows"], self.events)

    def close(self):
        agentkit.close_session(self)


class OpenCodeCase(unittest.TestCase):
    permission_ask = False

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.o = OpenCode(self.permission_ask)
        r = self.o.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("OpenCode: hooks added", r.stdout)
        self.o.add_raw_logger()

    def tearDown(self):
        self.o.close()

    def sessions(self):
        return [e["properties"]["info"]["id"] for e in self.o.raw() if e["type"] == "session.created"
                and not e["properties"]["info"].get("parentID")]

    def timeline(self, session):
        return [(step["event"], row["status"] if row else None, [c["outcome"] for c in step["calls"]])
                for step, row in agentkit.session_steps(self.o.rows(), session)]

    def check_lines_follow_events(self, session):
        got = [l["event"] for l in self.o.lines() if l["id"] == session]
        self.assertEqual(got, expected_lines(self.o.raw(), session),
                         "\n".join(json.dumps(e)[:200] for e in self.o.raw() if e["type"] not in
                                   ("message.part.updated", "message.part.delta", "message.updated",
                                    "session.updated", "session.diff", "session.status")))
        for l in self.o.lines():
            self.assertEqual(l["folder"], self.o.user.project)


class Headless(OpenCodeCase):
    def test(self):
        cases = {
            "plain": (["start", "resume", "stop"], "DEPARTED"),
            "bash": (["start", "resume", "activity", "resume", "stop"], "DEPARTED"),
            "apierror": (["start", "resume", "stop", "stop"], "CANCELLED"),
        }
        for name, (events, last) in cases.items():
            with self.subTest(name):
                r = self.o.run(f"do it [[scenario:{name}]]")
                self.assertNotIn("ferrovel-hook", r.stdout + r.stderr)
                session = self.sessions()[-1]
                tl = self.timeline(session)
                self.assertEqual([s[0] for s in tl], events)
                self.assertEqual(tl[-1][1], last)
                self.check_lines_follow_events(session)


class PermissionApproved(OpenCodeCase):
    permission_ask = True

    def test(self):
        t = self.o.interactive()
        t.type("make the marker [[scenario:bash]]")
        time.sleep(0.5)
        t.keys("Enter")
        t.wait_for(lambda s: "Permission required" in s, 90, "the permission prompt")
        agentkit.wait_until(lambda: any(l["event"] == "wait" for l in self.o.lines()), 30, "the wait line")
        session = self.sessions()[0]
        self.assertEqual(self.timeline(session)[-1][:2], ("wait", "FERROVEL"))
        t.answer("Enter", lambda s: "Permission required" in s, what="the permission prompt")
        agentkit.wait_until(lambda: any(l["event"] == "stop" for l in self.o.lines()), 90, "the stop line")
        tl = self.timeline(session)
        self.assertEqual([s[0] for s in tl], ["start", "resume", "activity", "wait", "resume", "resume", "stop"])
        self.assertEqual(tl[4][1], "ON TIME")
        self.assertEqual(tl[-1][1], "DEPARTED")
        self.check_lines_follow_events(session)


class Setup(unittest.TestCase):
    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.o = OpenCode()

    def tearDown(self):
        self.o.close()

    def test_present_again_and_removed(self):
        r = self.o.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        with open(self.o.plugin) as f:
            plugin = f.read()
        self.assertIn(os.path.join(BUILD["bin"], "ferrovel-hook"), plugin)
        self.assertEqual(self.o.setup().returncode, 0)
        with open(self.o.plugin) as f:
            self.assertEqual(f.read(), plugin)
        with open(self.o.user.path(".ferrovel", "setup.json")) as f:
            self.assertIn('"opencode":"installed"', f.read())
        r = self.o.setup("--uninstall")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertFalse(os.path.exists(self.o.plugin))
        # The plugin folder the setup made goes with the plugin; the configuration stays as it was.
        self.assertFalse(os.path.exists(os.path.dirname(self.o.plugin)))
        self.assertEqual(os.listdir(self.o.config_dir), ["opencode.json"])

    def test_a_plugin_of_the_users_is_left_alone(self):
        os.makedirs(os.path.dirname(self.o.plugin))
        theirs = "export const Mine = async () => ({})\n"
        with open(self.o.plugin, "w") as f:
            f.write(theirs)
        r = self.o.setup()
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("ferrovel.js was left unchanged", r.stderr)
        r = self.o.setup("--uninstall")
        with open(self.o.plugin) as f:
            self.assertEqual(f.read(), theirs)

    def test_absent(self):
        shutil.rmtree(self.o.config_dir)
        env = self.o.env()
        env["PATH"] = "/usr/bin:/bin"
        r = subprocess.run([os.path.join(BUILD["share"], "setup", "install.sh")], env=env, cwd=self.o.user.home,
                           capture_output=True, text=True, timeout=300)
        self.assertIn("OpenCode: not installed", r.stdout)
        self.assertFalse(os.path.exists(self.o.config_dir))
