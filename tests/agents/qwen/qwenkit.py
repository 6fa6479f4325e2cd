"""Qwen Code for the real-client tests: the pinned npm package, a throw-away user set up by Ferrovel's
setup script, the client's settings pointing at the OpenAI chat stand-in, a raw payload logger beside our
hook on every event, and headless or interactive (tmux) sessions."""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "support"))
import agentkit  # noqa: E402

PACKAGE = "@qwen-code/qwen-code"
# FERROVEL_QWEN_VERSION=latest (or a version) runs the same cases against another release.
VERSION = os.environ.get("FERROVEL_QWEN_VERSION", "0.24.4")

# Every event the client offers hooks for, each logged raw by the second entry.
EVENTS = ["PreToolUse", "PostToolUse", "PostToolUseFailure", "UserPromptSubmit", "SessionStart", "SessionEnd",
          "Stop", "StopFailure", "SubagentStart", "SubagentStop", "PreCompact", "PostCompact", "Notification",
          "PermissionRequest"]


class Qwen:
    def __init__(self, build, scenarios):
        self.build = build
        self.version, prefix = agentkit.npm_install(PACKAGE, VERSION)
        self.program = os.path.join(prefix, "node_modules", ".bin", "qwen")
        self.user = agentkit.ThrowAwayUser("qwen-session-")
        scenarios = json.loads(json.dumps(scenarios).replace("{{project}}", self.user.project))
        self.standin = agentkit.StandIn("chat", scenarios, self.user.root)
        self.raw_log = os.path.join(self.user.root, "raw.ndjson")
        self.tmux = None
        self.env = dict(self.user.env)
        self.env.update({
            "OPENAI_API_KEY": "sk-standin", "OPENAI_BASE_URL": f"{self.standin.url}/v1", "OPENAI_MODEL": "stand-in",
            # The hook program's folder on PATH, as an installed Ferrovel's would be.
            "PATH": f"{os.path.dirname(self.program)}:/usr/local/bin:/usr/bin:/bin",
        })
        settings = {
            "modelProviders": {"openai": [{"id": "stand-in", "name": "stand-in", "baseUrl": f"{self.standin.url}/v1",
                                           "envKey": "OPENAI_API_KEY"}]},
            "security": {"auth": {"selectedType": "openai"}, "folderTrust": {"enabled": False}},
            "model": {"name": "stand-in"}, "general": {"enableAutoUpdate": False},
            "privacy": {"usageStatisticsEnabled": False}, "ui": {"hideTips": True}, "telemetry": {"enabled": False},
        }
        self.settings_path = self.user.path(".qwen", "settings.json")
        os.makedirs(os.path.dirname(self.settings_path))
        with open(self.settings_path, "w") as f:
            json.dump(settings, f, indent=2)
        self.setup = subprocess.run([os.path.join(build["share"], "setup", "install.sh")], env=self.env,
                                    capture_output=True, text=True, timeout=120)
        if self.setup.returncode != 0:
            raise RuntimeError(f"setup failed: {self.setup.stdout}{self.setup.stderr}")
        # The raw logger: a group of its own per event, after ours.
        with open(self.settings_path) as f:
            doc = json.load(f)
        for event in EVENTS:
            doc.setdefault("hooks", {}).setdefault(event, []).append(
                {"hooks": [{"type": "command", "command": agentkit.raw_logger_command(self.raw_log),
                            "timeout": 10000}]})
        with open(self.settings_path, "w") as f:
            json.dump(doc, f, indent=2)

    def headless(self, prompt, *args, timeout=180):
        return subprocess.run([self.program, *args, prompt], env=self.env, cwd=self.user.project,
                              capture_output=True, text=True, timeout=timeout, stdin=subprocess.DEVNULL)

    def interactive(self, *args):
        self.tmux = agentkit.Tmux(self.user.root)
        self.tmux.start([self.program, *args], self.env, self.user.project)
        self.tmux.wait_for(lambda s: "Type your message" in s, 120, "the input box")
        return self.tmux

    def raw(self):
        return agentkit.read_ndjson(self.raw_log)

    def lines(self):
        return [l for l in agentkit.read_ndjson(self.user.path(".ferrovel", "events.ndjson"))
                if not l["id"].startswith("setup-")]

    def rows(self):
        return agentkit.rows_of(self.build["rows"], self.user.path(".ferrovel", "events.ndjson"))

    def close(self):
        agentkit.close_session(self)
