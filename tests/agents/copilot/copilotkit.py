"""GitHub Copilot CLI for the real-client tests: the pinned npm package, offline against the Messages
stand-in (the client's own "anthropic" provider type), a throw-away user set up by Ferrovel's setup script,
a raw payload logger in a hook file of its own beside ours, and headless (-p) or interactive (tmux)
sessions."""

import fcntl
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import agentkit  # noqa: E402

PACKAGE = "@github/copilot"
# FERROVEL_COPILOT_VERSION=latest (or a version) runs the same cases against another release.
PINNED = "1.0.102"

# Every event the client runs hooks for (HookType in its packaged schemas/api.schema.json), each logged
# raw. Its payloads do not name their event, so the logger is told.
EVENTS = ["sessionStart", "sessionEnd", "userPromptSubmitted", "userPromptTransformed", "preToolUse",
          "preMcpToolCall", "postToolUse", "postToolUseFailure", "permissionRequest", "notification",
          "agentStop", "subagentStart", "subagentStop", "preCompact", "errorOccurred", "postResult",
          "prePRDescription"]


def unpacked_cache(program, prefix):
    """The package unpacks its JavaScript (about 235 MB) into $XDG_CACHE_HOME/copilot on first start. One
    cache beside the install, filled once under a lock, serves every test instead of one per home."""
    cache = os.path.join(prefix, "xdg-cache")
    done = os.path.join(cache, ".unpacked")
    if os.path.exists(done):
        return cache
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(prefix, ".unpack.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.exists(done):
            env = {"PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": cache, "XDG_CACHE_HOME": cache,
                   "COPILOT_OFFLINE": "true", "COPILOT_AUTO_UPDATE": "false"}
            subprocess.run([program, "--version"], env=env, check=True, capture_output=True, timeout=300,
                           stdin=subprocess.DEVNULL)
            open(done, "w").close()
    return cache


class Copilot:
    def __init__(self, build, scenarios, setup=True):
        self.build = build
        self.version, prefix = agentkit.npm_install(
            PACKAGE, os.environ.get("FERROVEL_COPILOT_VERSION") or PINNED)
        self.bin_dir = os.path.join(prefix, "node_modules", ".bin")
        self.program = os.path.join(self.bin_dir, "copilot")
        cache = unpacked_cache(self.program, prefix)
        self.user = agentkit.ThrowAwayUser("copilot-session-")
        self.work = os.path.join(self.user.root, "work")
        os.makedirs(self.work)
        scenarios = json.loads(json.dumps(scenarios).replace("{{project}}", self.user.project))
        self.standin = agentkit.StandIn("messages", scenarios, self.work)
        self.raw_log = os.path.join(self.work, "raw.ndjson")
        self.events = self.user.path(".ferrovel", "events.ndjson")
        self.home = self.user.path(".copilot")
        self.tmux = None
        self.env = dict(self.user.env)
        self.env.update({
            "PATH": f"{self.bin_dir}:{self.user.env['PATH']}",
            "XDG_CACHE_HOME": cache,
            # No GitHub login, telemetry, web tools or update check: the stand-in is the only peer.
            "COPILOT_OFFLINE": "true", "COPILOT_AUTO_UPDATE": "false",
            "COPILOT_PROVIDER_TYPE": "anthropic", "COPILOT_PROVIDER_BASE_URL": self.standin.url,
            "COPILOT_PROVIDER_API_KEY": "sk-ant-standin-0000000000000000000000",
            "COPILOT_MODEL": "claude-sonnet-4",
        })
        # The project trusted and no banner: no dialog before the prompt. The file the client manages
        # itself, so only these keys.
        os.makedirs(self.home)
        with open(os.path.join(self.home, "config.json"), "w") as f:
            json.dump({"trustedFolders": [self.user.project], "banner": "never"}, f)
        self.setup_result = self.setup() if setup else None
        if setup:
            if self.setup_result.returncode != 0:
                raise RuntimeError(f"setup failed: {self.setup_result.stdout}{self.setup_result.stderr}")
            self.add_raw_logger()

    def setup(self, *args, env=None):
        return subprocess.run([os.path.join(self.build["share"], "setup", "install.sh"), *args],
                              env=env or self.env, cwd=self.user.home, capture_output=True, text=True,
                              timeout=300)

    def add_raw_logger(self):
        hooks = {e: [{"type": "command", "bash": f"{agentkit.raw_logger_command(self.raw_log)} {e}",
                      "timeoutSec": 10}] for e in EVENTS}
        with open(os.path.join(self.home, "hooks", "raw-payloads.json"), "w") as f:
            json.dump({"version": 1, "hooks": hooks}, f, indent=2)

    def headless(self, prompt, *args, timeout=240):
        return subprocess.run([self.program, "-p", prompt, *args], env=self.env, cwd=self.user.project,
                              capture_output=True, text=True, timeout=timeout, stdin=subprocess.DEVNULL)

    def interactive(self, *args):
        self.tmux = agentkit.Tmux(self.work)
        # Bounded, so that a session whose test died cannot outlive it by much.
        self.tmux.start(["timeout", "-k", "5", "600", self.program, *args], self.env, self.user.project)
        self.tmux.wait_for(lambda s: "/ commands" in s, 120, "the prompt")
        return self.tmux

    def raw(self):
        """The client's payloads in the order they came, each with its event as `_hook`."""
        return [dict(r["payload"], _hook=r["event"]) for r in agentkit.read_ndjson(self.raw_log)]

    def lines(self):
        return [l for l in agentkit.read_ndjson(self.events) if l.get("src") == "copilot"]

    def rows(self):
        return agentkit.rows_of(self.build["rows"], self.events)

    def close(self):
        agentkit.close_session(self)
