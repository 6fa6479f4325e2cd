"""What every real-agent test needs, whichever agent: the agent's npm package installed once into a cache
outside the tree, a stand-in model API started on 127.0.0.1, a throw-away user whose home the user database
reports (nss_wrapper), the raw payload log, and a terminal (tmux) to drive an interactive session in.
"""

import fcntl
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
STANDIN = os.path.join(os.path.dirname(HERE), "standin")
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


def cache_root():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return os.path.join(base, "ferrovel-agents")


def latest_version(package, max_age_s=6 * 3600):
    """The registry's newest version, asked once for all the tests of a run (and kept for a few hours)."""
    os.makedirs(cache_root(), exist_ok=True)
    name = package.replace("/", "+")
    known = os.path.join(cache_root(), f"{name}.latest")
    with open(known + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(known) and time.time() - os.path.getmtime(known) < max_age_s:
            with open(known) as f:
                return f.read().strip()
        version = subprocess.run(["npm", "view", package, "version"], check=True, capture_output=True,
                                 text=True, timeout=600).stdout.strip()
        with open(known, "w") as f:
            f.write(version + "\n")
        return version


def npm_install(package, version):
    """Installs package@version with npm into the cache, once: later runs (and CI) reuse it. "latest" asks
    the registry which version that is. Returns (version, install prefix)."""
    if version == "latest":
        version = latest_version(package)
    prefix = os.path.join(cache_root(), f"{package}@{version}")
    done = os.path.join(prefix, ".installed")
    if os.path.exists(done):
        return version, prefix
    os.makedirs(prefix, exist_ok=True)
    with open(os.path.join(prefix, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)  # tests running side by side install once
        if not os.path.exists(done):
            subprocess.run(["npm", "install", "--prefix", prefix, "--no-audit", "--no-fund", "--no-save",
                            "--loglevel=error", f"{package}@{version}"], check=True, timeout=900)
            open(done, "w").close()
    return version, prefix


class StandIn:
    """A stand-in model API (a protocol module of ../standin) for one test, with its request log."""

    def __init__(self, protocol, script, workdir, idle_s=300):
        self.log = os.path.join(workdir, f"{protocol}-requests.ndjson")
        port_file = os.path.join(workdir, f"{protocol}.port")
        script_path = script
        if not isinstance(script, str):
            script_path = os.path.join(workdir, f"{protocol}-script.json")
            with open(script_path, "w") as f:
                json.dump(script, f)
        self.proc = subprocess.Popen(
            [PYTHON, os.path.join(STANDIN, f"{protocol}.py"), "--script", script_path, "--port-file", port_file,
             "--log", self.log, "--idle", str(idle_s), "--parent", str(os.getpid())],
            stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not os.path.exists(port_file):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the stand-in did not start")
            time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read())
        self.url = f"http://127.0.0.1:{self.port}"

    def requests(self):
        return read_ndjson(self.log)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)


def read_ndjson(path):
    out = []
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.strip()
                if line:
                    out.append(json.loads(line))
    return out


class ThrowAwayUser:
    """A home of its own in a temporary folder, reported by the user database through nss_wrapper, so the
    hooks (which look the home up there) write into it and never into the real one."""

    def __init__(self, prefix="agent-session-"):
        self.root = tempfile.mkdtemp(prefix=prefix)
        self.home = os.path.join(self.root, "home")
        self.project = os.path.join(self.home, "project")
        os.makedirs(self.project)
        nss = os.path.join(self.root, "nss")
        os.makedirs(nss)
        uid, gid = os.getuid(), os.getgid()
        with open(os.path.join(nss, "passwd"), "w") as f:
            f.write(f"tester:x:{uid}:{gid}:Tester:{self.home}:/bin/sh\n")
        with open(os.path.join(nss, "group"), "w") as f:
            f.write(f"tester:x:{gid}:\n")
        self.env = {
            "HOME": self.home, "USER": "tester", "LOGNAME": "tester", "SHELL": "/bin/sh",
            "PATH": "/usr/local/bin:/usr/bin:/bin", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
            "TERM": "xterm-256color",
            "LD_PRELOAD": "libnss_wrapper.so", "NSS_WRAPPER_PASSWD": os.path.join(nss, "passwd"),
            "NSS_WRAPPER_GROUP": os.path.join(nss, "group"), "ASAN_OPTIONS": "verify_asan_link_order=0",
        }

    def path(self, *parts):
        return os.path.join(self.home, *parts)

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def raw_logger_command(log_path):
    """A second hook entry that appends the client's own payload, one line each, beside our lines."""
    return f"{os.path.join(HERE, 'raw-payload')} {shell_quote(log_path)}"


def shell_quote(s):
    return "'" + s.replace("'", "'\\''") + "'"


class Tmux:
    """An interactive terminal of its own (a private tmux server), typed into with send-keys and read with
    capture-pane."""

    def __init__(self, workdir, width=160, height=50):
        self.socket = os.path.join(workdir, "tmux.sock")
        self.width, self.height = width, height
        self.pid = None

    def _tmux(self, *args, check=True):
        return subprocess.run(["tmux", "-S", self.socket, *args], check=check, capture_output=True, text=True,
                              timeout=30)

    def start(self, argv, env, cwd):
        command = " ".join(shell_quote(a) for a in ["env", "-i", *[f"{k}={v}" for k, v in env.items()], *argv])
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                   "-c", cwd, command)
        self._tmux("set-option", "-g", "remain-on-exit", "on", check=False)
        pid = self._tmux("display-message", "-p", "#{pane_pid}", check=False).stdout.strip()
        self.pid = int(pid) if pid.isdigit() else None

    def keys(self, *keys):
        self._tmux("send-keys", *keys)

    def type(self, text):
        self._tmux("send-keys", "-l", text)

    def screen(self):
        r = self._tmux("capture-pane", "-p", "-J", "-S", "-500", check=False)
        return r.stdout

    def wait_for(self, predicate, timeout=90, what="the screen"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            text = self.screen()
            if predicate(text):
                return text
            time.sleep(0.25)
        raise AssertionError(f"timed out waiting for {what}; the screen:\n{self.screen()}")

    def settled(self, predicate, timeout=90, what="the screen", still_s=0.6, patience_s=5.0):
        """Waits until predicate(screen) holds and the screen has not changed for still_s: a dialog is
        drawn a moment before it listens, and a key pressed in between is lost. A screen that never holds
        still (a clock or a spinner beside the dialog) is taken as it is once it has shown for patience_s."""
        text = self.wait_for(predicate, timeout, what)
        shown_at = changed_at = time.monotonic()
        while time.monotonic() - changed_at < still_s and time.monotonic() - shown_at < patience_s:
            time.sleep(0.1)
            now = self.screen()
            if not predicate(now):  # redrawn without it for a moment: start again
                return self.settled(predicate, timeout, what, still_s, patience_s)
            if now != text:
                text, changed_at = now, time.monotonic()
        return text

    def answer(self, key, shown, done=None, timeout=90, retry_s=3.0, tries=4, what="the prompt"):
        """Presses key on the dialog that shown(screen) recognises once it has settled, and again while,
        retry_s later, the dialog is still there and done() (by default: the dialog is gone) is not yet
        true: the client may still have lost the key however long the dialog stood."""
        done = done or (lambda: not shown(self.screen()))
        self.settled(shown, timeout, what)
        for _ in range(tries):
            self.keys(key)
            deadline = time.monotonic() + retry_s
            while time.monotonic() < deadline:
                if done():
                    return
                time.sleep(0.2)
            if not shown(self.screen()):
                # The dialog went: the key was taken, and what it started is only slow to show.
                wait_until(done, timeout, f"the effect of {key} on {what}")
                return
        raise AssertionError(f"{key} on {what} had no effect; the screen:\n{self.screen()}")

    def kill(self):
        """Ends the session and waits for its program to be gone: a client still shutting down writes into
        its home, behind the test that removes it."""
        programs = _tree(self.pid) if self.pid else []
        self._tmux("kill-server", check=False)
        try:
            wait_until(lambda: not any(_running(p) for p in programs), 15, "the terminal's programs to end")
        except AssertionError:
            pass  # left to the home's removal; nothing more to do about it here


def _tree(root):
    """root and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def _running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def rows_of(rows_program, events):
    """The events file as the app shows it: after every line, the calls it caused and the rows."""
    out = subprocess.run([rows_program, events], check=True, capture_output=True, text=True, timeout=60).stdout
    return [json.loads(l) for l in out.splitlines() if l.strip()]


def session_steps(steps, session):
    """The steps of rows_of that one session's lines caused, each with the session's row then (None once
    the row has left the board)."""
    return [(step, next((r for r in step["rows"] if r["id"] == session), None))
            for step in steps if step["id"] == session]


def build_folders():
    """The build's folders as ctest passes them in; empty when a suite is run by hand outside ctest."""
    return {"bin": os.environ.get("FERROVEL_BIN_DIR", ""), "share": os.environ.get("FERROVEL_SHARE_DIR", ""),
            "rows": os.environ.get("FERROVEL_AGENT_ROWS", "")}


def close_session(session):
    """Ends a session's tmux and stand-in, and removes its throw-away home; FERROVEL_KEEP_AGENT_HOME=1 keeps
    the home, the logs and the stand-in's requests for a look, and says where."""
    if session.tmux:
        session.tmux.kill()
    session.standin.stop()
    if os.environ.get("FERROVEL_KEEP_AGENT_HOME"):
        print(f"\nkept: {session.user.root}", file=sys.stderr)
    else:
        session.user.cleanup()


def catch_up(lines, wanted, timeout=15):
    """Waits until as many of our lines are in as the client's payloads logged so far stand for. A client
    runs the raw logger's entry beside ours or before it, so ours may still be writing when its payload is
    in. Returns quietly on a timeout: the comparison that follows says what is missing."""
    try:
        wait_until(lambda: len(lines()) >= wanted, timeout, "our lines")
    except AssertionError:
        pass


def wait_until(predicate, timeout=90, what="a condition", interval=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")
