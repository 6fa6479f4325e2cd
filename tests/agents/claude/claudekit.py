"""Claude Code as it really runs, offline: the pinned npm package from the cache, Ferrovel set up for a
throw-away user by its own setup script, the raw payloads logged by a second hook entry, sessions headless
(claude -p) or interactive in tmux, all against the Messages stand-in on 127.0.0.1."""

import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import agentkit  # noqa: E402

PACKAGE = "@anthropic-ai/claude-code"
# The version the suite is written against; FERROVEL_CLAUDE_VERSION=latest (or a number) runs another.
PINNED = "2.1.345"


def client_version():
    return os.environ.get("FERROVEL_CLAUDE_VERSION") or PINNED


def ferrovel_hook_in(group):
    return any("ferrovel-hook" in h.get("command", "") for h in group.get("hooks", []))


class Claude:
    def __init__(self, build, script, version=None):
        self.build = build  # {"bin": ..., "share": ..., "rows": ...}
        self.version, prefix = agentkit.npm_install(PACKAGE, version or client_version())
        self.bin_dir = os.path.join(prefix, "node_modules", ".bin")
        self.claude = os.path.join(self.bin_dir, "claude")
        self.user = agentkit.ThrowAwayUser("claude-session-")
        self.work = os.path.join(self.user.root, "work")
        os.makedirs(self.work)
        # Scripts name the project folder as {{project}}: tool inputs want absolute paths.
        script = json.loads(json.dumps(script).replace("{{project}}", self.user.project))
        self.standin = agentkit.StandIn("messages", script, self.work)
        self.raw_log = os.path.join(self.work, "raw.ndjson")
        self.debug_log = os.path.join(self.work, "claude-debug.log")
        self.events = self.user.path(".ferrovel", "events.ndjson")
        self.tmux = None
        self.setup_output = self._setup()

    # The environment of the agent: the user's, the offline switches, and the stand-in as the API.
    def env(self):
        env = dict(self.user.env)
        env["PATH"] = self.bin_dir + ":" + env["PATH"]
        env.update({
            "ANTHROPIC_BASE_URL": self.standin.url,
            "ANTHROPIC_API_KEY": "sk-ant-standin-0000000000000000000000",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
            "DISABLE_AUTOUPDATER": "1",
            "DISABLE_TELEMETRY": "1",
            "DISABLE_ERROR_REPORTING": "1",
            # An error is an error at once: no retries with back-off.
            "CLAUDE_CODE_MAX_RETRIES": "0",
        })
        return env

    def accepted_events(self):
        """The hook event names this client accepts, as it lists them itself (in its debug log) when a
        settings file names one it does not know. Asked once per version; the answer is kept in the cache."""
        prefix = os.path.dirname(os.path.dirname(self.bin_dir))
        cached = os.path.join(prefix, "accepted-hook-events.json")
        if os.path.exists(cached):
            with open(cached) as f:
                return json.load(f)
        probe = agentkit.ThrowAwayUser("claude-probe-")
        try:
            os.makedirs(probe.path(".claude"))
            with open(probe.path(".claude", "settings.json"), "w") as f:
                json.dump({"hooks": {"FerrovelNoSuchEvent": [{"hooks": [{"type": "command", "command": "true"}]}]}}, f)
            env = dict(self.env(), **probe.env)
            debug = os.path.join(probe.root, "debug.log")
            subprocess.run([self.claude, "-p", "hello", "--debug-file", debug], env=env, cwd=probe.project,
                           capture_output=True, timeout=240, stdin=subprocess.DEVNULL)
            with open(debug, encoding="utf-8", errors="replace") as f:
                m = re.search(r"Valid events: ([A-Za-z, ]+)", f.read())
            if not m:
                raise RuntimeError("the client did not list its hook events")
            names = [n.strip() for n in m.group(1).split(",") if n.strip()]
        finally:
            probe.cleanup()
        with open(cached + ".tmp", "w") as f:
            json.dump(names, f)
        os.replace(cached + ".tmp", cached)
        return names

    def _setup(self):
        # Onboarding done, the project folder trusted and the stand-in's key approved: no dialogs.
        key = self.env()["ANTHROPIC_API_KEY"]
        with open(self.user.path(".claude.json"), "w") as f:
            json.dump({"hasCompletedOnboarding": True, "theme": "dark", "numStartups": 1,
                       "customApiKeyResponses": {"approved": [key[-20:]], "rejected": []},
                       "projects": {self.user.project: {"hasTrustDialogAccepted": True,
                                                        "hasCompletedProjectOnboarding": True}}}, f)
        setup = os.path.join(self.build["share"], "setup", "install.sh")
        r = subprocess.run([setup], env=self.env(), cwd=self.user.home, capture_output=True, text=True,
                           timeout=300)
        if r.returncode != 0:
            raise RuntimeError(f"setup failed: {r.stdout}\n{r.stderr}")
        # The raw logger: a second entry beside ours for every event the client accepts but the display
        # ones, so the client's own payloads sit beside our lines.
        path = self.user.path(".claude", "settings.json")
        with open(path) as f:
            settings = json.load(f)
        self.registered = sorted(e for e, groups in settings["hooks"].items()
                                 if any(ferrovel_hook_in(g) for g in groups))
        raw = {"hooks": [{"type": "command", "command": agentkit.raw_logger_command(self.raw_log)}]}
        for event in self.accepted_events():
            if event not in ("MessageDisplay",):
                settings["hooks"].setdefault(event, []).append(raw)
        with open(path, "w") as f:
            json.dump(settings, f, indent=2)
        return r.stdout + r.stderr

    def headless(self, prompt, *args, timeout=240):
        argv = [self.claude, "-p", prompt, "--permission-mode", "default", "--debug-file", self.debug_log, *args]
        return subprocess.run(argv, env=self.env(), cwd=self.user.project, capture_output=True, text=True,
                              timeout=timeout, stdin=subprocess.DEVNULL)

    def interactive(self, *args):
        self.tmux = agentkit.Tmux(self.work)
        # Bounded, so that a session whose test died cannot outlive it by much.
        self.tmux.start(["timeout", "-k", "5", "900", self.claude, "--permission-mode", "default",
                         "--debug-file", self.debug_log, *args], self.env(), self.user.project)
        self.tmux.wait_for(lambda s: "? for shortcuts" in s or "for shortcuts" in s, 120, "the prompt")
        return self.tmux

    def raw(self):
        return agentkit.read_ndjson(self.raw_log)

    def lines(self):
        return [l for l in agentkit.read_ndjson(self.events) if l.get("src") == "claude"
                and not l.get("id", "").startswith("setup-")]

    def rows(self):
        return agentkit.rows_of(self.build["rows"], self.events)

    def wait_raw(self, predicate, timeout=120, what="a payload"):
        return agentkit.wait_until(lambda: [p for p in self.raw() if predicate(p)], timeout, what)

    def close(self):
        agentkit.close_session(self)
