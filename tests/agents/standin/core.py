"""The parts every stand-in model API shares: scripts of scenarios, picking the reply a request is due,
the request log, and a loopback server that stops by itself.

A protocol module (messages.py for Anthropic's Messages API; others beside it) turns its requests into a
neutral list of turns, asks `Script.reply_for` what to say, and writes that reply in its own wire format.
"""

import json
import os
import re
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MARKER = re.compile(r"\[\[scenario:([A-Za-z0-9_.-]+)\]\]")


class Turn:
    """One message of a conversation, reduced to what choosing a reply needs."""

    def __init__(self, role, text="", tool_results=0):
        self.role = role  # "user" or "assistant"
        self.text = text
        self.tool_results = tool_results


class Reply:
    """What the model says next: text, then at most one tool call, or an API error instead of both."""

    def __init__(self, spec):
        self.text = spec.get("text", "")
        self.tool = spec.get("tool")  # {"name": ..., "input": {...}}
        self.error = spec.get("error")  # {"status": 400, "type": ..., "message": ...}
        self.usage = spec.get("usage", {})
        self.delay_ms = int(spec.get("delay_ms", 0))
        self.thinking = spec.get("thinking")


class Script:
    """Scenarios by name, each a list of replies. A conversation plays the scenario named by the marker
    [[scenario:NAME]] in its latest user text that holds one; the reply is the one after as many as the
    model has already given since that text. Conversations without a marker, and side requests (titles,
    summaries) get the `side` reply of the scenario when it has one, else a default."""

    def __init__(self, data):
        self.scenarios = {name: [Reply(r) for r in replies] for name, replies in data.get("scenarios", {}).items()}
        self.side = {name: Reply(r) for name, r in data.get("side", {}).items()}
        self.default = Reply(data.get("default", {"text": "Done."}))

    @staticmethod
    def load(path):
        with open(path, encoding="utf-8") as f:
            return Script(json.load(f))

    def scenario_of(self, turns):
        for i in range(len(turns) - 1, -1, -1):
            if turns[i].role == "user":
                m = MARKER.findall(turns[i].text)
                if m:
                    return m[-1], i
        return None, None

    def reply_for(self, turns, side_kind=None):
        name, at = self.scenario_of(turns)
        if side_kind is not None:
            return self.side.get(f"{name}:{side_kind}") or self.side.get(side_kind) or self.default
        if name is None or name not in self.scenarios:
            return self.default
        step = sum(1 for t in turns[at + 1 :] if t.role == "assistant")
        replies = self.scenarios[name]
        return replies[step] if step < len(replies) else self.default


class RequestLog:
    """Every request as one JSON line, so a test can see what the client asked."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()

    def write(self, record):
        if not self.path:
            return
        line = json.dumps(record, ensure_ascii=False) + "\n"
        with self.lock, open(self.path, "a", encoding="utf-8") as f:
            f.write(line)


class StandIn(ThreadingHTTPServer):
    """An HTTP server on 127.0.0.1 only, on a free port the kernel picks. It stops by itself when no
    request came for `idle_s` seconds or when the process that started it is gone, so a test that dies
    never leaves it behind."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler, script, log, idle_s=120.0, parent_pid=None):
        super().__init__(("127.0.0.1", 0), handler)
        self.script = script
        self.log = log
        self.idle_s = idle_s
        self.parent_pid = parent_pid
        self.last_request = time.monotonic()
        self.busy = 0

    @property
    def port(self):
        return self.server_address[1]

    def touch(self, delta=0):
        self.busy += delta
        self.last_request = time.monotonic()

    def _watch(self):
        while True:
            time.sleep(0.5)
            gone = self.parent_pid is not None and not _alive(self.parent_pid)
            idle = self.busy == 0 and time.monotonic() - self.last_request > self.idle_s
            if gone or idle:
                self.shutdown()
                return

    def serve(self, port_file=None):
        threading.Thread(target=self._watch, daemon=True).start()
        if port_file:
            tmp = port_file + ".tmp"
            with open(tmp, "w") as f:
                f.write(f"{self.port}\n")
            os.replace(tmp, port_file)
        self.serve_forever(poll_interval=0.2)
        self.server_close()


def _alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


class Handler(BaseHTTPRequestHandler):
    """Reads JSON bodies, logs each request and hands it to the protocol's `route`."""

    protocol_version = "HTTP/1.1"

    def log_message(self, *args):  # the request log says enough
        pass

    def _body(self):
        n = int(self.headers.get("content-length") or 0)
        raw = self.rfile.read(n) if n else b""
        try:
            return json.loads(raw) if raw else None
        except ValueError:
            return None

    def _handle(self):
        self.server.touch(+1)
        try:
            body = self._body() if self.command == "POST" else None
            self.server.log.write({"t": time.time(), "method": self.command, "path": self.path, "body": body})
            self.route(body)
        except (BrokenPipeError, ConnectionResetError):
            pass
        finally:
            self.server.touch(-1)

    do_GET = do_POST = do_HEAD = _handle

    def send_json(self, status, obj):
        data = json.dumps(obj).encode()
        self.send_response(status)
        self.send_header("content-type", "application/json")
        self.send_header("content-length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def start_sse(self):
        self.send_response(200)
        self.send_header("content-type", "text/event-stream")
        self.send_header("cache-control", "no-cache")
        self.send_header("connection", "close")
        self.end_headers()
        self.close_connection = True

    def sse(self, event, data):
        self.wfile.write(f"event: {event}\ndata: {json.dumps(data)}\n\n".encode())
        self.wfile.flush()


def main(handler_class, argv=None):
    import argparse

    p = argparse.ArgumentParser(description="A scripted stand-in of a model API on 127.0.0.1.")
    p.add_argument("--script", required=True, help="JSON file of scenarios")
    p.add_argument("--port-file", help="written with the port once the server listens")
    p.add_argument("--log", help="JSON lines of the requests received")
    p.add_argument("--idle", type=float, default=120.0, help="stop after this many seconds without a request")
    p.add_argument("--parent", type=int, default=os.getppid(), help="stop when this process is gone")
    a = p.parse_args(argv)
    server = StandIn(handler_class, Script.load(a.script), RequestLog(a.log), a.idle, a.parent)
    if not a.port_file:
        print(server.port, flush=True)
    server.serve(a.port_file)
