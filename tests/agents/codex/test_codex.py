"""Codex as it really runs, offline: the pinned npm package (a native binary) from the cache against the
Responses API stand-in on 127.0.0.1, Ferrovel set up for a throw-away user by its own setup script, the
client's raw payloads logged by a second hook entry beside ours; `codex exec` and the TUI in tmux.

Codex runs hooks from hooks.json only once the user has reviewed and trusted them (its TUI asks at the
next start). The tests pass --dangerously-bypass-hook-trust, the client's own switch for that review."""

import json
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import agentkit  # noqa: E402

PACKAGE = "@openai/codex"
PINNED = "0.177.3"
BUILD = agentkit.build_folders()
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.json")) as f:
    SCENARIOS = json.load(f)

RAW_EVENTS = ["SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest", "PostToolUse", "Stop",
              "PreCompact", "PostCompact", "SubagentStart", "SubagentStop", "SessionEnd"]


def expected_line(p):
    return {"SessionStart": "start", "UserPromptSubmit": "resume", "PreToolUse": "activity",
            "PermissionRequest": "wait", "PostToolUse": "resume", "Stop": "stop", "PreCompact": "activity",
            "SessionEnd": "end"}.get(p.get("hook_event_name"))


class Codex:
    def __init__(self, extra_config=""):
        self.version, prefix = agentkit.npm_install(PACKAGE, os.environ.get("FERROVEL_CODEX_VERSION") or PINNED)
        self.bin_dir = os.path.join(prefix, "node_modules", ".bin")
        self.user = agentkit.ThrowAwayUser("ferrovel-codex-")
        self.work = os.path.join(self.user.root, "work")
        os.makedirs(self.work)
        self.standin = agentkit.StandIn("responses", SCENARIOS, self.work)
        self.raw_log = os.path.join(self.work, "raw.ndjson")
        self.events = self.user.path(".ferrovel", "events.ndjson")
        self.home = self.user.path(".codex")
        self.config = os.path.join(self.home, "config.toml")
        self.hooks = os.path.join(self.home, "hooks.json")
        self.tmux = None
        os.makedirs(self.home)
        # A user's file as people write them: comments, a table per provider, the project trusted.
        self.before = (f"# my Codex settings\nmodel = \"stand-in\"   # the local one\nmodel_provider = \"standin\"\n"
                       f"check_for_update_on_startup = false\n{extra_config}\n"
                       f"[model_providers.standin]\nname = \"standin\"\nbase_url = \"{self.standin.url}/v1\"\n"
                       f"env_key = \"OPENAI_API_KEY\"\nwire_api = \"responses\"\n\n"
                       f"[analytics]\nenabled = false\n\n"
                       f"[projects.\"{self.user.project}\"]\ntrust_level = \"trusted\"\n")
        with open(self.config, "w") as f:
            f.write(self.before)

    def env(self):
        env = dict(self.user.env)
        env["PATH"] = self.bin_dir + ":" + env["PATH"]
        env.update({"OPENAI_API_KEY": "sk-standin", "CODEX_HOME": self.home})
        return env

    def setup(self, *args):
        return subprocess.run([os.path.join(BUILD["share"], "setup", "install.sh"), *args], env=self.env(),
                              cwd=self.user.home, capture_output=True, text=True, timeout=300)

    def add_raw_logger(self):
        with open(self.hooks) as f:
            hooks = json.load(f)
        raw = {"hooks": [{"type": "command", "command": agentkit.raw_logger_command(self.raw_log), "timeout": 3}]}
        for event in RAW_EVENTS:
            hooks["hooks"].setdefault(event, []).append(raw)
        with open(self.hooks, "w") as f:
            json.dump(hooks, f, indent=2)

    def exec(self, prompt, *args, timeout=240):
        argv = [os.path.join(self.bin_dir, "codex"), "exec", "--skip-git-repo-check", "--dangerously-bypass-hook-trust",
                *args, prompt]
        return subprocess.run(argv, env=self.env(), cwd=self.user.project, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)

    def interactive(self):
        self.tmux = agentkit.Tmux(self.work)
        self.tmux.start([os.path.join(self.bin_dir, "codex"), "--dangerously-bypass-hook-trust"], self.env(),
                        self.user.project)
        self.tmux.wait_for(lambda s: "Ask Codex to do anything" in s, 120, "the prompt")
        return self.tmux

    def raw(self):
        return agentkit.read_ndjson(self.raw_log)

    def lines(self):
        return [l for l in agentkit.read_ndjson(self.events) if l.get("src") == "codex"]

    def rows(self):
        return agentkit.rows_of(BUILD["rows"], self.events)

    def read(self, path):
        with open(path) as f:
            return f.read()

    def close(self):
        agentkit.close_session(self)


class CodexCase(unittest.TestCase):
    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.c = Codex()
        r = self.c.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Codex: hooks added", r.stdout)
        self.c.add_raw_logger()

    def tearDown(self):
        self.c.close()

    def wanted_lines(self):
        """The lines the payloads logged so far stand for, once as many of ours are in."""
        raw = self.c.raw()
        wanted = [(p["session_id"], expected_line(p), p.get("cwd")) for p in raw if expected_line(p)]
        agentkit.catch_up(self.c.lines, len(wanted))
        return raw, wanted

    def check_lines_follow_payloads(self):
        raw, wanted = self.wanted_lines()
        got = [(l["id"], l["event"], l.get("folder")) for l in self.c.lines()]
        self.assertEqual(got, wanted, "our lines do not follow the client's payloads:\n"
                         + "\n".join(json.dumps(p)[:300] for p in raw))

    def timeline(self, session):
        self.wanted_lines()
        return [(step["event"], row["status"] if row else None, [c["outcome"] for c in step["calls"]])
                for step, row in agentkit.session_steps(self.c.rows(), session)]


class Headless(CodexCase):
    def test(self):
        cases = {
            "plain": ([], ["start", "resume", "stop", "end"], "DEPARTED"),
            "question": ([], ["start", "resume", "stop", "end"], "DEPARTED"),  # a question under a minute in
            "bash": (["--dangerously-bypass-approvals-and-sandbox"],
                     ["start", "resume", "activity", "resume", "stop", "end"], "DEPARTED"),
        }
        for name, (args, events, last) in cases.items():
            with self.subTest(name):
                r = self.c.exec(f"do it [[scenario:{name}]]", *args)
                self.assertEqual(r.returncode, 0, r.stderr[-2000:])
                self.assertNotIn("ferrovel-hook", r.stdout + r.stderr)
                self.assertNotRegex(r.stderr.lower(), r"hook: \w+ (failed|timed out)")
                session = [p for p in self.c.raw() if p["hook_event_name"] == "SessionStart"][-1]["session_id"]
                tl = self.timeline(session)
                self.assertEqual([s[0] for s in tl], events)
                self.assertEqual(tl[-2][1], last)
        questions = [l for l in self.c.lines() if l.get("note") == "question"]
        self.assertEqual(len(questions), 1)
        self.check_lines_follow_payloads()


class PermissionApproved(CodexCase):
    def test(self):
        t = self.c.interactive()
        t.type("make the marker [[scenario:ask]]")
        time.sleep(0.5)
        t.keys("Enter")
        t.wait_for(lambda s: "Would you like to run" in s, 90, "the approval prompt")
        agentkit.wait_until(lambda: any(p["hook_event_name"] == "PermissionRequest" for p in self.c.raw()), 30,
                            "PermissionRequest")
        session = self.c.raw()[0]["session_id"]
        tl = self.timeline(session)
        self.assertEqual(tl[-1][:2], ("wait", "FERROVEL"))
        self.assertEqual(tl[-1][2], ["wait"])
        t.answer("y", lambda s: "Would you like to run" in s,
                 done=lambda: any(p["hook_event_name"] == "PostToolUse" for p in self.c.raw()),
                 what="the approval prompt")
        agentkit.wait_until(lambda: any(p["hook_event_name"] == "Stop" for p in self.c.raw()), 90, "Stop")
        tl = self.timeline(session)
        self.assertEqual([s[0] for s in tl], ["start", "resume", "activity", "wait", "resume", "stop"])
        self.assertEqual(tl[4][1], "ON TIME")
        self.assertEqual(tl[5][1], "DEPARTED")
        self.assertTrue(os.path.exists(os.path.join(self.c.user.project, "ferrovel-marker.txt")))
        self.check_lines_follow_payloads()


class Setup(unittest.TestCase):
    """Setup, setup again and uninstall, byte for byte: hooks.json beside the user's config.toml; the
    notify block in config.toml where that switches hooks off; files the setup cannot read left alone."""

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")

    def test_hooks_json(self):
        c = Codex()
        self.addCleanup(c.close)
        r = c.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        hooks = json.loads(c.read(c.hooks))
        self.assertEqual(sorted(hooks["hooks"]), sorted(["SessionStart", "UserPromptSubmit", "PreToolUse",
                                                         "PermissionRequest", "PostToolUse", "Stop", "PreCompact",
                                                         "SessionEnd"]))
        self.assertEqual(c.read(c.config), c.before)
        once = c.read(c.hooks)
        self.assertEqual(c.setup().returncode, 0)
        self.assertEqual(c.read(c.hooks), once)
        with open(c.user.path(".ferrovel", "setup.json")) as f:
            self.assertIn('"codex":"installed"', f.read())
        r = c.setup("--uninstall")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertFalse(os.path.exists(c.hooks))
        self.assertEqual(c.read(c.config), c.before)

    def test_notify_where_hooks_are_off(self):
        c = Codex("\n[features]\nhooks = false # not yet\n")
        self.addCleanup(c.close)
        r = c.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertFalse(os.path.exists(c.hooks))
        after = c.read(c.config)
        self.assertTrue(after.endswith(c.before))
        self.assertIn("notify = [", after)
        self.assertEqual(c.setup().returncode, 0)
        self.assertEqual(c.read(c.config), after)
        # The client reads the file and runs the program at the end of the turn.
        r = c.exec("which one? [[scenario:question]]")
        self.assertEqual(r.returncode, 0, r.stderr[-2000:])
        lines = agentkit.wait_until(c.lines, 30, "the notify line")
        self.assertEqual([(l["event"], l.get("note")) for l in lines], [("stop", "question")])
        self.assertEqual(lines[0]["folder"], c.user.project)
        r = c.setup("--uninstall")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(c.read(c.config), c.before)

    def test_invalid_files_left_alone(self):
        c = Codex()
        self.addCleanup(c.close)
        broken = '{"hooks": {"Stop": [}\n'
        with open(c.hooks, "w") as f:
            f.write(broken)
        r = c.setup()
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("hooks.json was left unchanged", r.stderr)
        self.assertEqual(c.read(c.hooks), broken)
        with open(c.user.path(".ferrovel", "setup.json")) as f:
            self.assertIn('"codex":"failed"', f.read())
        os.remove(c.hooks)
        bad_toml = c.before + "[features]\nhooks = false\nmodel = \n"
        with open(c.config, "w") as f:
            f.write(bad_toml)
        r = c.setup()
        self.assertEqual(c.read(c.config), bad_toml)

    def test_absent(self):
        c = Codex()
        self.addCleanup(c.close)
        os.remove(c.config)
        os.rmdir(c.home)
        env = c.env()
        env["PATH"] = "/usr/bin:/bin"
        r = subprocess.run([os.path.join(BUILD["share"], "setup", "install.sh")], env=env, cwd=c.user.home,
                           capture_output=True, text=True, timeout=300)
        self.assertIn("Codex: not installed", r.stdout)
        self.assertFalse(os.path.exists(c.home))
