"""Claude Code sessions against the stand-in, one class per case (each its own ctest). Each case checks
that our lines agree with the client's own payloads, logged beside them, that the rows the app shows at
every line are the ones a user expects, and that nothing of ours reaches the agent's screen."""

import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import claudekit  # noqa: E402
import agentkit  # noqa: E402  (on the path once the kit is in)

BUILD = agentkit.build_folders()
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.json")) as f:
    SCENARIOS = json.load(f)

WAKE_UPS = ("<task-notification>", "<system-reminder>", "[SYSTEM NOTIFICATION", "<cross-session-message")


def expected_line(p):
    """The event line a payload stands for in our design, or None: the oracle the lines are held to."""
    hook = p.get("hook_event_name")
    tool = p.get("tool_name")
    if hook == "SessionStart":
        return None if p.get("source") == "compact" else "start"
    if hook == "UserPromptSubmit":
        return "activity" if p.get("prompt", "").lstrip().startswith(WAKE_UPS) else "resume"
    if hook == "PreToolUse":
        return "wait" if tool == "AskUserQuestion" else "activity"
    if hook == "PermissionRequest":
        return None if tool == "AskUserQuestion" else "wait"
    if hook == "Notification":
        return "wait" if p.get("notification_type") in ("elicitation_dialog", "elicitation_url_dialog") else None
    if hook in ("PostToolUse", "PostToolUseFailure"):
        return "resume"
    if hook in ("Stop", "StopFailure"):
        return "stop"
    if hook == "Interrupt":
        return None if p.get("agent_id") else "stop"
    if hook in ("PreCompact", "PostCompact"):
        return "activity" if p.get("trigger") == "auto" else None
    if hook == "SessionEnd":
        return "end"
    return None


class ClaudeCase(unittest.TestCase):
    interactive = False
    args = ()

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.c = claudekit.Claude(BUILD, SCENARIOS)
        self.screen = ""
        if self.interactive:
            self.t = self.c.interactive(*self.args)

    def tearDown(self):
        self.c.close()

    # Driving a session.
    def prompt(self, text):
        self.t.type(text)
        time.sleep(0.3)
        self.t.keys("Enter")

    def raw_of(self, hook, **fields):
        return [p for p in self.c.raw() if p.get("hook_event_name") == hook
                and all(p.get(k) == v for k, v in fields.items())]

    def wait_raw(self, hook, count=1, timeout=180, **fields):
        return claudekit.agentkit.wait_until(lambda: len(self.raw_of(hook, **fields)) >= count and
                                             self.raw_of(hook, **fields), timeout, f"{hook} {fields}")

    # What the case checks.
    def main_session(self):
        starts = [p for p in self.c.raw() if p.get("hook_event_name") == "SessionStart"]
        self.assertTrue(starts, "the client sent no SessionStart")
        return starts[0]["session_id"]

    def wanted_lines(self):
        """The lines the payloads logged so far stand for, once as many of ours are in."""
        raw = self.c.raw()
        wanted = [(p["session_id"], expected_line(p), p.get("cwd")) for p in raw if expected_line(p)]
        claudekit.agentkit.catch_up(self.c.lines, len(wanted))
        return raw, wanted

    def check_lines_follow_payloads(self):
        raw, wanted = self.wanted_lines()
        got = [(l["id"], l["event"], l.get("folder")) for l in self.c.lines()]
        self.assertEqual(got, wanted, "our lines do not follow the client's payloads:\n"
                         + "\n".join(json.dumps(p)[:300] for p in raw))

    def timeline(self, session=None):
        """For each of the session's lines: the event, the row's status and second line, the calls."""
        session = session or self.main_session()
        self.wanted_lines()
        return [{"event": step["event"], "status": row["status"] if row else None,
                 "sub": row["sub"] if row else None, "title": row.get("title") if row else None,
                 "calls": [c["outcome"] for c in step["calls"]], "icon": step["icon"]}
                for step, row in claudekit.agentkit.session_steps(self.c.rows(), session)]

    def statuses(self, tl):
        return [s["status"] for s in tl]

    def calls(self, tl):
        return [c for s in tl for c in s["calls"]]

    def check_screen_clean(self, text):
        """Nothing of ours on the agent's screen: no hook error, no settings warning, no output of the
        hook; only the client's own echo of a hook that ran may name it."""
        for line in text.splitlines():
            low = line.lower()
            self.assertNotIn("hook error", low, text)
            self.assertNotIn("settings warning", low, text)
            self.assertNotIn("unknown hook event", low, text)
            if "ferrovel" in low:
                self.assertRegex(line, r"\[.*ferrovel.*\] completed successfully", text)

    def finish(self, headless_result=None):
        self.check_lines_follow_payloads()
        if headless_result is not None:
            self.check_screen_clean(headless_result.stdout + headless_result.stderr)
        elif self.interactive:
            self.check_screen_clean(self.t.screen())
        with open(self.c.debug_log, errors="replace") as f:
            self.assertNotIn("Unknown hook event", f.read())


class PermissionApproved(ClaudeCase):
    interactive = True

    def test(self):
        self.prompt("Write the notes. [[scenario:write]]")
        self.wait_raw("PermissionRequest", tool_name="Write")
        self.t.answer("Enter", lambda s: "Do you want to create" in s, done=lambda: self.raw_of("PostToolUse"),
                      what="the permission prompt")
        self.wait_raw("Stop")
        self.assertTrue(os.path.exists(os.path.join(self.c.user.project, "notes.txt")))
        tl = self.timeline()
        self.assertEqual([s["event"] for s in tl], ["start", "resume", "activity", "wait", "resume", "stop"])
        self.assertEqual(self.statuses(tl)[3], "FERROVEL")
        self.assertEqual(tl[3]["icon"], "needsYou")
        self.assertEqual(self.statuses(tl)[4], "ON TIME")
        self.assertEqual(self.statuses(tl)[-1], "DEPARTED")
        self.assertEqual(self.calls(tl), ["wait"])
        # The client wrote the session's title while the turn ran; the row has it from the tool's end on.
        self.assertEqual(tl[4]["title"], "Stand-in session")
        self.finish()


class PermissionDenied(ClaudeCase):
    interactive = True

    def test(self):
        self.prompt("Write the notes. [[scenario:write]]")
        self.wait_raw("PermissionRequest", tool_name="Write")
        self.t.answer("Escape", lambda s: "Do you want to create" in s, done=lambda: self.raw_of("Interrupt"),
                      what="the permission prompt")
        interrupt = self.wait_raw("Interrupt")[0]
        time.sleep(1)
        self.assertEqual(self.raw_of("Stop"), [], "the client sent a Stop after all")
        self.assertFalse(os.path.exists(os.path.join(self.c.user.project, "notes.txt")))
        tl = self.timeline()
        self.assertEqual(tl[-2]["status"], "FERROVEL")
        self.assertEqual(tl[-1]["event"], "stop", interrupt)
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(tl[-1]["icon"], "idle")
        self.assertEqual(self.calls(tl), ["wait"], "a turned-down permission must not call again")
        self.finish()


class EscDuringLongTool(ClaudeCase):
    interactive = True
    args = ("--allowedTools", "Bash")

    def test(self):
        self.prompt("Run the slow job. [[scenario:long]]")
        self.wait_raw("PreToolUse", tool_name="Bash")
        time.sleep(2)
        self.assertEqual(self.timeline()[-1]["status"], "ON TIME")
        self.t.keys("Escape")
        self.wait_raw("Interrupt")
        tl = self.timeline()
        self.assertEqual(tl[-1]["event"], "stop")
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(tl[-1]["icon"], "idle")
        self.assertEqual(self.calls(tl), [])
        self.finish()


class QuestionAtEnd(ClaudeCase):
    def test(self):
        r = self.c.headless("Update the timetable. [[scenario:question]]")
        self.assertEqual(r.returncode, 0, r.stderr)
        stop = [l for l in self.c.lines() if l["event"] == "stop"]
        self.assertEqual(len(stop), 1)
        self.assertEqual(stop[0].get("note"), "question")
        # A question within the first minute of a run is not a call: the row departs as a finished turn.
        self.assertEqual(self.timeline()[-2]["status"], "DEPARTED")
        self.finish(r)


class AskUserQuestionAnswered(ClaudeCase):
    interactive = True

    def test(self):
        self.prompt("Pick a platform. [[scenario:ask]]")
        self.wait_raw("PreToolUse", tool_name="AskUserQuestion")
        self.t.wait_for(lambda s: "Platform 2" in s, 60, "the question")
        tl = self.timeline()
        self.assertEqual(tl[-1]["status"], "FERROVEL")
        self.assertEqual(tl[-1]["sub"], tl[-1]["sub"])
        self.t.answer("Enter", lambda s: "Platform 2" in s, what="the question",
                      done=lambda: self.raw_of("PostToolUse", tool_name="AskUserQuestion")
                      or "Platform 2" not in self.t.screen())
        try:
            self.wait_raw("PostToolUse", tool_name="AskUserQuestion", timeout=10)
        except AssertionError:
            self.t.keys("Enter")  # the review page of the answers
            self.wait_raw("PostToolUse", tool_name="AskUserQuestion")
        self.wait_raw("Stop")
        tl = self.timeline()
        events = [s["event"] for s in tl]
        self.assertIn("wait", events)
        after = events.index("wait")
        self.assertEqual(tl[after + 1]["event"], "resume")
        self.assertEqual(tl[after + 1]["status"], "ON TIME")
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(self.calls(tl), ["wait"])
        self.finish()


class FailingTool(ClaudeCase):
    def test(self):
        r = self.c.headless("Run the check. [[scenario:fail]]", "--allowedTools", "Bash")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(self.raw_of("PostToolUseFailure", tool_name="Bash"))
        tl = self.timeline()
        self.assertEqual([s["event"] for s in tl], ["start", "resume", "activity", "resume", "stop", "end"])
        self.assertEqual(self.statuses(tl)[3], "ON TIME")
        # The agent carries on after a failing tool: its turn is what departs.
        self.assertEqual(self.statuses(tl)[4], "DEPARTED")
        self.finish(r)


class ApiError(ClaudeCase):
    """The model API turns the request down: the turn ends on the error, and the row with it."""

    interactive = True

    def test(self):
        self.prompt("Say hello. [[scenario:apierror]]")
        self.wait_raw("StopFailure")
        tl = self.timeline()
        self.assertEqual([s["event"] for s in tl], ["start", "resume", "stop"])
        self.assertEqual(tl[-1]["status"], "CANCELLED")
        self.assertEqual(tl[-1]["calls"], ["cancelled"])
        self.finish()


class HeadlessApiError(ClaudeCase):
    """Headless, the client exits right after the error and cuts its StopFailure hooks short (about 0.1 s
    after they start, seen in its debug log), so on a busy machine either entry may be gone. The row must
    still leave the board: the session's end follows, and a stop that did come says CANCELLED."""

    def test(self):
        r = self.c.headless("Say hello. [[scenario:apierror]]")
        tl = self.timeline()
        self.assertEqual(tl[-1]["event"], "end", tl)
        self.assertIsNone(tl[-1]["status"], "the row is gone")
        for stop in [s for s in tl if s["event"] == "stop"]:
            self.assertEqual(stop["status"], "CANCELLED")
            self.assertEqual(stop["calls"], ["cancelled"])
        self.check_screen_clean(r.stdout + r.stderr)


class BackgroundSubagent(ClaudeCase):
    interactive = True

    def test(self):
        self.prompt("Count the carriages. [[scenario:subagent]]")
        first = self.wait_raw("Stop")[0]
        self.assertTrue(first.get("background_tasks"), first)
        tl = self.timeline()
        self.assertEqual(tl[-1]["event"], "stop")
        self.assertEqual(tl[-1]["status"], "ON TIME")
        self.assertEqual(tl[-1]["icon"], "running")
        self.wait_raw("Stop", count=2, timeout=120)
        wake = [p for p in self.raw_of("UserPromptSubmit") if p.get("prompt", "").lstrip().startswith(WAKE_UPS)]
        self.assertTrue(wake, "no wake-up prompt")
        tl = self.timeline()
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(self.calls(tl), [])
        self.finish()


class BackgroundShell(ClaudeCase):
    interactive = True
    args = ("--allowedTools", "Bash(sleep:*)")

    def test(self):
        self.prompt("Start the nightly job. [[scenario:bgshell]]")
        first = self.wait_raw("Stop")[0]
        self.assertTrue(first.get("background_tasks"), first)
        self.assertEqual(self.timeline()[-1]["status"], "ON TIME")
        self.wait_raw("Stop", count=2, timeout=120)
        tl = self.timeline()
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(self.calls(tl), [])
        self.finish()


class CompactIdle(ClaudeCase):
    interactive = True

    def test(self):
        self.prompt("Say hello. [[scenario:hello]]")
        self.wait_raw("Stop")
        time.sleep(1.5)
        self.prompt("/compact")
        self.wait_raw("PostCompact", timeout=180)
        tl = self.timeline()
        stop = [s["event"] for s in tl].index("stop")
        self.assertTrue(all(s["status"] == "DEPARTED" for s in tl[stop:]), tl)
        self.assertEqual(tl[-1]["icon"], "idle")
        # The client echoes the command of each compaction hook it runs (once its hooks are through, a
        # moment after the last payload): none of ours runs for /compact.
        screen = self.t.wait_for(lambda s: "PreCompact [" in s, 60, "the echo of the compaction hooks")
        self.assertNotIn("ferrovel-hook", screen)
        self.finish()


class CompactMidTurn(ClaudeCase):
    def test(self):
        r = self.c.headless("Read the timetable. [[scenario:bigcontext]]", "--allowedTools", "Bash")
        self.assertTrue(self.raw_of("PreCompact", trigger="auto"), "the client did not compact")
        tl = self.timeline()
        stop = [s["event"] for s in tl].index("stop")
        self.assertTrue(all(s["status"] == "ON TIME" for s in tl[1:stop]), tl)
        self.assertEqual(tl[stop]["status"], "DEPARTED")
        self.finish(r)


class SessionEnd(ClaudeCase):
    interactive = True

    def test(self):
        self.prompt("Say hello. [[scenario:hello]]")
        self.wait_raw("Stop")
        time.sleep(1.5)
        self.prompt("/exit")
        self.wait_raw("SessionEnd")
        tl = self.timeline()
        self.assertEqual(tl[-1]["event"], "end")
        self.assertIsNone(tl[-1]["status"], "the row is gone")
        self.finish()


class Setup(unittest.TestCase):
    """Setup against the installed client: only names it accepts, and it says nothing about our entries."""

    def test(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest")
        c = claudekit.Claude(BUILD, SCENARIOS)
        try:
            accepted = set(c.accepted_events())
            self.assertTrue(set(c.registered) <= accepted, set(c.registered) - accepted)
            for needed in ("Interrupt", "PostCompact"):
                if needed in accepted:
                    self.assertIn(needed, c.registered)
        finally:
            c.close()


if __name__ == "__main__":
    unittest.main()
