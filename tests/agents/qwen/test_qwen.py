"""Qwen Code sessions against the OpenAI chat stand-in, one class per case (each its own ctest). Each case
checks our lines against the client's own payloads, logged beside them, and the rows the app shows at every
line against what a user expects."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qwenkit  # noqa: E402
import agentkit  # noqa: E402  (on the path once the kit is in)

BUILD = agentkit.build_folders()
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.json")) as f:
    SCENARIOS = json.load(f)


def expected_lines(p):
    """The event lines a payload stands for in our design: the oracle the lines are held to."""
    hook = p.get("hook_event_name")
    sub = "agent_id" in p
    if hook == "SessionStart":
        return [] if p.get("source") == "compact" else ["start"]
    if hook == "UserPromptSubmit":
        return [] if sub or not p.get("prompt", "").strip() else ["resume"]
    if hook == "PreToolUse":
        return ["wait"] if p.get("tool_name") == "ask_user_question" else ["resume", "activity"]
    if hook == "PermissionRequest":
        return ["wait"]
    if hook in ("PostToolUse", "PostToolUseFailure"):
        return ["resume"]
    if hook == "SubagentStart":
        return ["activity"]
    if hook in ("Stop", "StopFailure"):
        return [] if sub else ["stop"]
    if hook == "Notification":
        return ["stop"] if p.get("notification_type") == "idle_prompt" and not sub else []
    if hook == "PreCompact":
        return ["activity"] if p.get("trigger") == "auto" else []
    if hook == "SessionEnd":
        return ["end"]
    return []


class QwenCase(unittest.TestCase):
    interactive = False

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.q = qwenkit.Qwen(BUILD, SCENARIOS)
        if self.interactive:
            self.t = self.q.interactive()

    def tearDown(self):
        self.q.close()

    def prompt(self, text):
        self.t.type(text)
        time.sleep(0.5)
        self.t.keys("Enter")

    def raw_of(self, hook, **fields):
        return [p for p in self.q.raw() if p.get("hook_event_name") == hook
                and all(p.get(k) == v for k, v in fields.items())]

    def wait_raw(self, hook, count=1, timeout=180, **fields):
        return qwenkit.agentkit.wait_until(lambda: len(self.raw_of(hook, **fields)) >= count and
                                           self.raw_of(hook, **fields), timeout, f"{hook} {fields}")

    def session(self):
        prompts = [p for p in self.q.raw() if p.get("hook_event_name") == "UserPromptSubmit"]
        self.assertTrue(prompts, "the client sent no UserPromptSubmit")
        return prompts[0]["session_id"]

    def wanted_lines(self):
        """The lines the payloads logged so far stand for; once as many of ours are in (the client runs
        the hooks of an event side by side, so ours may still be writing when the raw logger's is in)."""
        raw = self.q.raw()
        wanted = [(p["session_id"], e, p.get("cwd")) for p in raw for e in expected_lines(p)]
        qwenkit.agentkit.catch_up(self.q.lines, len(wanted))
        return raw, wanted

    def check_lines_follow_payloads(self):
        raw, wanted = self.wanted_lines()
        got = [(l["id"], l["event"], l.get("folder")) for l in self.q.lines()]
        self.assertEqual(got, wanted, "our lines do not follow the client's payloads:\n"
                         + "\n".join(json.dumps(p)[:300] for p in raw))
        for line in self.q.lines():
            self.assertEqual((line["src"], line["kind"]), ("qwen", "agent"))

    def timeline(self):
        """For each of the session's lines: the event, the row's status and second line, the calls."""
        session = self.session()
        self.wanted_lines()
        return [{"event": step["event"], "status": row["status"] if row else None,
                 "sub": row["sub"] if row else None, "calls": [c["outcome"] for c in step["calls"]]}
                for step, row in qwenkit.agentkit.session_steps(self.q.rows(), session)]

    def final(self, tl):
        return tl[-1]["status"], tl[-1]["sub"]

    def calls(self, tl):
        return [c for s in tl for c in s["calls"]]


class Setup(QwenCase):
    def test(self):
        self.assertIn("Qwen Code: hooks added for 12 events", self.q.setup.stdout)
        self.assertIn("Claude Code: not installed", self.q.setup.stdout)
        self.assertFalse(os.path.exists(self.q.user.path(".claude")))
        self.assertFalse(os.path.exists(self.q.user.path(".copilot")))
        with open(self.q.user.path(".ferrovel", "setup.json")) as f:
            record = json.load(f)
        self.assertEqual(record["agents"], {"claude": "absent", "copilot": "absent", "qwen": "installed",
                                            "gemini": "absent", "codex": "absent", "opencode": "absent"})


class HeadlessAnswer(QwenCase):
    def test(self):
        r = self.q.headless("Say hello. [[scenario:hello]]")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Hello from the stand-in", r.stdout)
        self.check_lines_follow_payloads()
        tl = self.timeline()
        # Newer clients start a session headless too.
        self.assertIn([s["event"] for s in tl], (["resume", "stop"], ["start", "resume", "stop"]), tl)
        self.assertEqual(tl[-2]["status"], "ON TIME")
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(self.calls(tl), [])


class HeadlessCommands(QwenCase):
    """A command that works and one that fails with status 3 (the agent reads the failure: a finished
    turn all the same)."""

    def test(self):
        for scenario, marker in (("bash", "ferrovel-marker.txt"), ("fail", None)):
            r = self.q.headless(f"Go. [[scenario:{scenario}]]", "--yolo")
            self.assertEqual(r.returncode, 0, r.stderr)
            if marker:
                self.assertTrue(os.path.exists(os.path.join(self.q.user.project, marker)))
        self.check_lines_follow_payloads()
        sessions = []
        for line in self.q.lines():
            if line["id"] not in sessions:
                sessions.append(line["id"])
        self.assertEqual(len(sessions), 2)
        for step in self.q.rows():
            row = next((r for r in step["rows"] if r["id"] == step["id"]), None)
            if step["event"] == "activity":
                self.assertEqual(row["status"], "ON TIME", step)
                self.assertIn("qwen · ", row["sub"])
        finals = {}
        for step in self.q.rows():
            finals[step["id"]] = next((r["status"] for r in step["rows"] if r["id"] == step["id"]), None)
        self.assertEqual(set(finals.values()), {"DEPARTED"}, finals)


class QuestionAtEnd(QwenCase):
    interactive = True

    def test(self):
        self.prompt("Anything else? [[scenario:question]]")
        self.wait_raw("Notification", notification_type="idle_prompt")
        self.check_lines_follow_payloads()
        tl = self.timeline()
        # A run shorter than a minute that ends on a question departs (the engine's rule for questions);
        # the idle notice right after says the same, and does not turn it into anything else.
        self.assertEqual([s["event"] for s in tl][-2:], ["stop", "stop"], tl)
        self.assertEqual(self.final(tl)[0], "DEPARTED")


class PermissionApproved(QwenCase):
    interactive = True

    def test(self):
        self.prompt("Make the marker. [[scenario:bash]]")
        self.t.settled(lambda s: "Allow execution" in s or "Yes, allow once" in s, 120, "the permission box")
        tl = self.timeline()
        self.assertEqual(tl[-1]["status"], "FERROVEL", tl)
        self.assertIn("needs your permission to use run_shell_command", tl[-1]["sub"])
        self.assertEqual(self.calls(tl), ["wait"])
        self.t.answer("Enter", lambda s: "Yes, allow once" in s, done=lambda: self.raw_of("PostToolUse"),
                      what="the permission box")
        self.wait_raw("Notification", notification_type="idle_prompt")
        self.assertTrue(os.path.exists(os.path.join(self.q.user.project, "ferrovel-marker.txt")))
        self.check_lines_follow_payloads()
        tl = self.timeline()
        after = [s["status"] for s in tl[[s["event"] for s in tl].index("wait") + 1:]]
        self.assertEqual(after[0], "ON TIME", tl)
        self.assertEqual(self.final(tl)[0], "DEPARTED", tl)


class PermissionDenied(QwenCase):
    interactive = True

    def test(self):
        self.prompt("Make the marker. [[scenario:bash]]")
        self.t.answer("Escape", lambda s: "Yes, allow once" in s, what="the permission box")
        self.wait_raw("Notification", notification_type="idle_prompt")
        self.assertFalse(os.path.exists(os.path.join(self.q.user.project, "ferrovel-marker.txt")))
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertEqual(self.final(tl)[0], "DEPARTED", tl)
        self.assertEqual(self.calls(tl), ["wait"])


class EscDuringLongTool(QwenCase):
    interactive = True

    def test(self):
        self.prompt("Wait for the job. [[scenario:long]]")
        self.t.answer("Enter", lambda s: "Yes, allow once" in s, what="the permission box")
        self.wait_raw("PreToolUse")
        tl = self.timeline()
        self.assertEqual(tl[-1]["status"], "ON TIME", tl)
        self.assertIn("Wait for the slow job", tl[-1]["sub"])
        self.t.keys("Escape")
        self.wait_raw("Notification", notification_type="idle_prompt")
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertEqual(self.final(tl)[0], "DEPARTED", tl)


class ApiError(QwenCase):
    """The model API turns the request down: the turn ends in the terminal, and so does the row."""

    interactive = True

    def test(self):
        self.prompt("Try. [[scenario:apierror]]")
        # The terminal runs the StopFailure hooks without waiting for them, so the idle notice can come
        # first, and our entry can be done before the raw logger's: the comparison waits for both events.
        self.wait_raw("Notification", notification_type="idle_prompt")
        self.wait_raw("StopFailure")
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertIn(self.final(tl)[0], ("CANCELLED", "DEPARTED"), tl)


class HeadlessApiError(QwenCase):
    """Headless, the client exits on the error without running any hook after the prompt's: the row stays
    ON TIME until the engine drops it as stale. Kept as a case so that a client that starts reporting it
    shows up here."""

    def test(self):
        r = self.q.headless("Try. [[scenario:apierror]]")
        self.assertNotEqual(r.returncode, 0)
        self.check_lines_follow_payloads()
        after = [p["hook_event_name"] for p in self.q.raw()]
        after = after[after.index("UserPromptSubmit") + 1:]
        if not after:
            self.assertEqual(self.final(self.timeline())[0], "ON TIME")
        else:
            self.assertNotEqual(self.final(self.timeline())[0], "ON TIME")


class SessionEnd(QwenCase):
    interactive = True

    def test(self):
        self.prompt("Say hello. [[scenario:hello]]")
        self.wait_raw("Notification", notification_type="idle_prompt")
        self.prompt("/quit")
        self.wait_raw("SessionEnd")
        self.check_lines_follow_payloads()
        self.assertEqual(self.q.lines()[0]["event"], "start")
        self.assertEqual(self.q.lines()[-1]["event"], "end")
        self.assertNotIn(self.session(), [r["id"] for r in self.q.rows()[-1]["rows"]])


if __name__ == "__main__":
    unittest.main()
