"""GitHub Copilot CLI sessions against the Messages stand-in, one class per case (each its own ctest). Each
case checks our lines against the client's own payloads, logged beside them, and the rows the app shows at
every line against what a user expects."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import copilotkit  # noqa: E402
import agentkit  # noqa: E402  (on the path once the kit is in)

agentkit = copilotkit.agentkit
BUILD = agentkit.build_folders()
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.json")) as f:
    SCENARIOS = json.load(f)

OURS = ["sessionStart", "userPromptSubmitted", "preToolUse", "postToolUse", "postToolUseFailure", "notification",
        "subagentStart", "agentStop", "errorOccurred", "preCompact", "sessionEnd"]


def expected_lines(p):
    """The event lines a payload stands for in our design: the oracle the lines are held to."""
    line = expected_line(p)
    if line == "start" and p.get("initialPrompt", "").strip():
        return ["start", "resume"]
    return [line] if line else []


def expected_line(p):
    hook = p["_hook"]
    sub = p.get("agentId") == p.get("sessionId") and p.get("parentAgentId") not in (None, "", p.get("sessionId"))
    if hook in ("sessionStart", "sessionEnd"):
        return None if sub else {"sessionStart": "start", "sessionEnd": "end"}[hook]
    if hook == "userPromptSubmitted":
        if sub:
            return None
        return "activity" if p.get("prompt", "").lstrip().startswith("<system_notification>") else "resume"
    if hook == "preToolUse":
        return "wait" if p.get("toolName") == "ask_user" else "activity"
    if hook == "notification":
        return "wait" if p.get("notification_type") == "permission_prompt" else None
    if hook in ("postToolUse", "postToolUseFailure"):
        return "resume"
    if hook == "subagentStart":
        return "activity"
    if hook == "agentStop":
        return None if sub else "stop"
    if hook == "errorOccurred":
        if sub:
            return None
        return "activity" if p.get("recoverable", True) else "stop"
    if hook == "preCompact":
        return "activity" if p.get("trigger") == "auto" else None
    return None


def in_client_order(items, event_of, session_of):
    """A session starts with its first prompt, and the client runs that prompt's hooks without waiting for
    the start's: the start's payload and lines (start, and resume for the prompt it carries) may come after
    the prompt's own. Puts a start that came after a resume of its session first, for comparing."""
    items = list(items)
    for i in range(len(items) - 1):
        a, b = items[i], items[i + 1]
        if (event_of(a), event_of(b)) == ("resume", "start") and session_of(a) == session_of(b):
            items[i], items[i + 1] = b, a
    return items


def input_line(screen):
    """The input box: the last line the prompt marker starts (the ones above are the prompts sent)."""
    lines = [l.strip() for l in screen.splitlines() if l.strip().startswith("\u276f")]
    return lines[-1] if lines else ""


class CopilotCase(unittest.TestCase):
    interactive = False

    def setUp(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        self.c = copilotkit.Copilot(BUILD, SCENARIOS)
        if self.interactive:
            self.t = self.c.interactive()

    def tearDown(self):
        self.c.close()

    def prompt(self, text, done=None):
        """Types text into the input box and sends it; Enter again if the box still holds it."""
        self.t.type(text)
        self.t.answer("Enter", lambda s: text in input_line(s),
                      done=done or (lambda: self.raw_of("userPromptSubmitted", prompt=text)), what="the typed prompt")

    def raw_of(self, hook, **fields):
        return [p for p in self.c.raw() if p["_hook"] == hook and all(p.get(k) == v for k, v in fields.items())]

    def wait_raw(self, hook, count=1, timeout=180, **fields):
        return agentkit.wait_until(lambda: len(self.raw_of(hook, **fields)) >= count and self.raw_of(hook, **fields),
                                   timeout, f"{hook} {fields}")

    def session(self):
        starts = self.raw_of("sessionStart")
        self.assertTrue(starts, "the client sent no sessionStart")
        return starts[0]["sessionId"]

    def wanted_lines(self):
        """The lines the payloads logged so far stand for; once as many of ours are in (the client may run
        the raw logger's file before ours, or beside it, so ours may still be writing)."""
        raw = self.c.raw()
        wanted = in_client_order([(p["sessionId"], e, p.get("cwd")) for p in raw for e in expected_lines(p)],
                                 lambda l: l[1], lambda l: l[0])
        agentkit.catch_up(self.c.lines, len(wanted))
        return raw, wanted

    def check_lines_follow_payloads(self):
        raw, wanted = self.wanted_lines()
        got = [(l["id"], l["event"], l.get("folder")) for l in self.c.lines()]
        got = in_client_order(got, lambda l: l[1], lambda l: l[0])
        self.assertEqual(got, wanted, "our lines do not follow the client's payloads:\n"
                         + "\n".join(json.dumps(p)[:300] for p in raw))
        for line in self.c.lines():
            self.assertEqual(line["kind"], "agent")

    def timeline(self, session=None):
        """For each of the session's lines: the event, the row's status and second line, the calls."""
        session = session or self.session()
        self.wanted_lines()
        return [{"event": step["event"], "status": row["status"] if row else None,
                 "sub": row["sub"] if row else None, "calls": [c["outcome"] for c in step["calls"]]}
                for step, row in agentkit.session_steps(self.c.rows(), session)]

    def events(self, tl):
        return [s["event"] for s in in_client_order(tl, lambda s: s["event"], lambda s: 0)]

    def check_turn_starts(self, tl):
        """Whichever of the start's lines and the first prompt's came last, the row runs after them."""
        self.assertEqual(sorted(self.events(tl[:3])), ["resume", "resume", "start"], tl)
        self.assertEqual(tl[2]["status"], "ON TIME", tl)
        return tl[3:]

    def calls(self, tl):
        return [c for s in tl for c in s["calls"]]

    def quiet(self, seconds=2.0):
        """The client sends nothing more for a while: what a case where it runs no hook leaves."""
        before = len(self.c.raw())
        time.sleep(seconds)
        self.assertEqual(len(self.c.raw()), before, self.c.raw()[before:])


class Setup(unittest.TestCase):
    """Our own hook file among the user's: setup, setup again, uninstall, and the client reads what is
    left without running a hook of ours."""

    def test(self):
        if not BUILD["bin"]:
            self.skipTest("run through ctest: the build's folders come from there")
        c = copilotkit.Copilot(BUILD, SCENARIOS, setup=False)
        self.addCleanup(c.close)
        theirs = os.path.join(c.home, "hooks", "mine.json")
        os.makedirs(os.path.dirname(theirs))
        with open(theirs, "w") as f:
            f.write('{"version": 1, "hooks": {}}\n')
        config = os.path.join(c.home, "config.json")
        with open(config) as f:
            config_before = f.read()
        r = c.setup()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("Copilot CLI: hooks added for 11 events", r.stdout)
        self.assertIn("Claude Code: not installed", r.stdout)
        self.assertFalse(os.path.exists(c.user.path(".claude")))
        ours = os.path.join(c.home, "hooks", "ferrovel.json")
        with open(ours) as f:
            text = f.read()
        doc = json.loads(text)
        self.assertEqual(list(doc["hooks"]), OURS)
        for event, entries in doc["hooks"].items():
            self.assertEqual(len(entries), 1)
            self.assertIn(f"ferrovel-hook' copilot {event} ", entries[0]["bash"])
        with open(c.user.path(".ferrovel", "setup.json")) as f:
            self.assertEqual(json.load(f)["agents"]["copilot"], "installed")
        self.assertEqual(c.setup().returncode, 0)
        with open(ours) as f:
            self.assertEqual(f.read(), text, "setting up again changes nothing")
        r = c.setup("--uninstall")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertEqual(sorted(os.listdir(os.path.dirname(ours))), ["mine.json"])
        with open(config) as f:
            self.assertEqual(f.read(), config_before)
        r = c.headless("Say hello. [[scenario:hello]]")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(c.lines(), [])


class HeadlessAnswer(CopilotCase):
    def test(self):
        r = self.c.headless("Say hello. [[scenario:hello]]")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Hello from the stand-in", r.stdout)
        self.assertNotIn("ferrovel", (r.stdout + r.stderr).lower())
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertTrue(tl[2]["sub"].startswith("copilot"), tl)
        rest = self.check_turn_starts(tl)
        self.assertEqual([(s["event"], s["status"]) for s in rest], [("stop", "DEPARTED"), ("end", None)])
        self.assertEqual(self.calls(tl), [])


class HeadlessCommands(CopilotCase):
    """A command that works and one that fails with status 3: the client hands the failure to the model as
    a result like any other (postToolUse, "success"), and the turn ends as a finished one."""

    def test(self):
        for scenario in ("bash", "fail"):
            r = self.c.headless(f"Go. [[scenario:{scenario}]]", "--allow-all-tools")
            self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(os.path.exists(os.path.join(self.c.user.project, "ferrovel-marker.txt")))
        self.check_lines_follow_payloads()
        for start, note in zip(self.raw_of("sessionStart"), ("Create a marker file", "Run the failing check")):
            tl = self.timeline(start["sessionId"])
            rest = self.check_turn_starts(tl)
            self.assertEqual([(s["event"], s["status"]) for s in rest],
                             [("activity", "ON TIME"), ("resume", "ON TIME"), ("stop", "DEPARTED"), ("end", None)])
            self.assertIn(note, rest[0]["sub"])
            self.assertEqual(self.calls(tl), [])


class QuestionAtEnd(CopilotCase):
    """A turn that ends on a question: the stop says so, read from the client's own session log. Within
    the first minute of a run it departs all the same (the engine's rule for questions)."""

    def test(self):
        r = self.c.headless("Update the timetable. [[scenario:question]]")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.check_lines_follow_payloads()
        stop = [l for l in self.c.lines() if l["event"] == "stop"]
        self.assertEqual([l.get("note") for l in stop], ["question"])
        tl = self.timeline()
        self.assertEqual(tl[-2]["status"], "DEPARTED")


class AskUser(CopilotCase):
    """The model asks with its ask_user tool: the row waits for the user until the answer is in."""

    interactive = True

    def test(self):
        self.prompt("Pick a platform. [[scenario:ask]]")
        self.wait_raw("preToolUse", toolName="ask_user")
        shown = lambda s: "Platform 2" in s  # noqa: E731
        self.t.settled(shown, 60, "the question")
        tl = self.timeline()
        self.assertEqual((tl[-1]["event"], tl[-1]["status"]), ("wait", "FERROVEL"), tl)
        self.assertEqual(self.calls(tl), ["wait"])
        self.t.answer("Enter", shown, done=lambda: self.raw_of("postToolUse", toolName="ask_user") or
                      self.raw_of("postToolUseFailure", toolName="ask_user"), what="the question")
        self.wait_raw("agentStop")
        self.check_lines_follow_payloads()
        tl = self.timeline()
        rest = self.check_turn_starts(tl)
        self.assertEqual([(s["event"], s["status"]) for s in rest],
                         [("wait", "FERROVEL"), ("resume", "ON TIME"), ("stop", "DEPARTED")])
        self.assertEqual(self.calls(tl), ["wait"])


PERMISSION = "Do you want to run this command?"


class PermissionApproved(CopilotCase):
    interactive = True

    def test(self):
        self.prompt("Make the marker. [[scenario:bash]]")
        self.wait_raw("notification", notification_type="permission_prompt")
        tl = self.timeline()
        self.assertEqual((tl[-1]["event"], tl[-1]["status"]), ("wait", "FERROVEL"), tl)
        self.assertIn("permission", tl[-1]["sub"])
        self.assertEqual(self.calls(tl), ["wait"])
        self.t.answer("Enter", lambda s: PERMISSION in s, done=lambda: self.raw_of("postToolUse"),
                      what="the permission prompt")
        self.wait_raw("agentStop")
        self.assertTrue(os.path.exists(os.path.join(self.c.user.project, "ferrovel-marker.txt")))
        self.check_lines_follow_payloads()
        tl = self.timeline()
        rest = self.check_turn_starts(tl)
        self.assertEqual([(s["event"], s["status"]) for s in rest],
                         [("activity", "ON TIME"), ("wait", "FERROVEL"), ("resume", "ON TIME"), ("stop", "DEPARTED")])
        self.assertEqual(self.calls(tl), ["wait"])


class PermissionDenied(CopilotCase):
    """Esc on the permission prompt ends the turn, and the client runs no hook for it (no postToolUse, no
    agentStop): the row keeps asking for permission until the next prompt, which takes it on."""

    interactive = True

    def test(self):
        self.prompt("Make the marker. [[scenario:bash]]")
        self.wait_raw("notification", notification_type="permission_prompt")
        self.t.answer("Escape", lambda s: PERMISSION in s, what="the permission prompt")
        self.t.wait_for(lambda s: "aborted by user" in s.lower() or "cancelled by user" in s.lower(), 30,
                        "the cancellation")
        self.quiet()
        self.assertFalse(os.path.exists(os.path.join(self.c.user.project, "ferrovel-marker.txt")))
        tl = self.timeline()
        self.assertEqual((tl[-1]["event"], tl[-1]["status"]), ("wait", "FERROVEL"), tl)
        self.prompt("Say hello. [[scenario:hello]]")
        self.wait_raw("agentStop")
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertEqual(self.events(tl)[-2:], ["resume", "stop"])
        self.assertEqual(tl[-1]["status"], "DEPARTED")
        self.assertEqual(self.calls(tl), ["wait"])


class EscDuringLongTool(CopilotCase):
    """A command approved at the prompt runs with no hook until it ends, and Esc Esc that stops it runs
    none either: the row asks for permission from the prompt until the next prompt takes it on."""

    interactive = True

    def test(self):
        self.prompt("Wait for the job. [[scenario:long]]")
        self.wait_raw("notification", notification_type="permission_prompt")
        self.t.answer("Enter", lambda s: PERMISSION in s, what="the permission prompt")
        self.t.settled(lambda s: "esc esc" in s.lower(), 60, "the running command")
        # Two presses, apart: sent at once they read as one Alt+Esc.
        self.t.keys("Escape")
        time.sleep(0.3)
        self.t.keys("Escape")
        self.t.wait_for(lambda s: "aborted by user" in s.lower() or "cancelled by user" in s.lower(), 30,
                        "the interruption")
        self.quiet()
        self.assertEqual(self.raw_of("postToolUse") + self.raw_of("postToolUseFailure") + self.raw_of("agentStop"),
                         [])
        tl = self.timeline()
        self.assertEqual((tl[-1]["event"], tl[-1]["status"]), ("wait", "FERROVEL"), tl)
        self.prompt("Say hello. [[scenario:hello]]")
        self.wait_raw("agentStop")
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertEqual([s["status"] for s in tl[-2:]], ["ON TIME", "DEPARTED"], tl)
        self.assertEqual(self.calls(tl), ["wait"])


class ApiError(CopilotCase):
    """The model API turns the request down. The client reports each failed model call (errorOccurred,
    always "recoverable", retried or not) and runs no hook when it gives up: the row shows the error and
    stays ON TIME until the next prompt takes it on."""

    interactive = True

    def test(self):
        self.prompt("Try. [[scenario:apierror]]")
        self.wait_raw("errorOccurred")
        self.t.wait_for(lambda s: "turns this request down" in s, 60, "the error")
        self.quiet()
        self.check_lines_follow_payloads()
        tl = self.timeline()
        self.assertEqual((tl[-1]["event"], tl[-1]["status"]), ("activity", "ON TIME"), tl)
        self.assertIn("API error: The stand-in", tl[-1]["sub"])
        self.assertEqual(self.calls(tl), [])


class HeadlessApiError(CopilotCase):
    """Headless, the client reports the failed call and ends the session: the row goes with it."""

    def test(self):
        r = self.c.headless("Try. [[scenario:apierror]]")
        self.assertNotEqual(r.returncode, 0)
        self.check_lines_follow_payloads()
        tl = self.timeline()
        rest = self.check_turn_starts(tl)
        self.assertEqual([(s["event"], s["status"]) for s in rest], [("activity", "ON TIME"), ("end", None)])
        self.assertIn("API error: The stand-in", rest[0]["sub"])
        self.assertEqual(self.raw_of("sessionEnd")[0]["reason"], "error")
        self.assertIsNone(tl[-1]["status"], "the row is gone")
        self.assertEqual(self.calls(tl), [])


class SessionEnd(CopilotCase):
    interactive = True

    def test(self):
        self.prompt("Say hello. [[scenario:hello]]")
        self.wait_raw("agentStop")
        self.prompt("/exit", done=lambda: self.raw_of("sessionEnd"))
        self.check_lines_follow_payloads()
        self.assertEqual(self.events(self.c.lines()), ["start", "resume", "resume", "stop", "end"])
        self.assertEqual(self.raw_of("sessionEnd")[0]["reason"], "user_exit")
        tl = self.timeline()
        self.assertIsNone(tl[-1]["status"], "the row is gone")


if __name__ == "__main__":
    unittest.main()
