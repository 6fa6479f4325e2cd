"""A stand-in of OpenAI's chat-completions API (POST /v1/chat/completions, streamed as `data:` chunks ending
in [DONE], or one JSON body; GET /v1/models), playing the replies of a script, for the clients that speak
it (Qwen Code, OpenCode). The script's tool calls use the client's own tool names; `input` becomes the
call's JSON `arguments`. Run: python3 chat.py --script FILE --port-file FILE."""

import itertools
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import core  # noqa: E402

_ids = itertools.count(1)


def _text_of(content):
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return "\n".join(p.get("text", "") for p in content if isinstance(p, dict))
    return ""


def turns_of(body):
    """The messages as turns: the model's consecutive messages (text, then tool calls) are one turn, and
    so are the tool results that answer them, on the user's side."""
    turns = []
    for m in body.get("messages") or []:
        role = m.get("role")
        if role == "user":
            turns.append(core.Turn("user", _text_of(m.get("content"))))
        elif role == "tool":
            if turns and turns[-1].role == "user" and turns[-1].tool_results:
                turns[-1].tool_results += 1
            else:
                turns.append(core.Turn("user", "", 1))
        elif role == "assistant":
            if turns and turns[-1].role == "assistant":
                turns[-1].text += _text_of(m.get("content"))
            else:
                turns.append(core.Turn("assistant", _text_of(m.get("content"))))
    return turns


def side_kind(body):
    """Requests that are not the conversation: the client offers no tools there (titles, checks), or the
    last user message is Qwen Code's own memory pass after a turn, which repeats the conversation."""
    users = [m for m in body.get("messages") or [] if m.get("role") == "user"]
    if users and _text_of(users[-1].get("content")).lstrip().startswith("Managed memory directory"):
        return "memory"
    return None if body.get("tools") else "side"


class ChatHandler(core.Handler):
    def route(self, body):
        path = self.path.split("?", 1)[0].rstrip("/")
        if self.command != "POST":
            return self.send_json(200, {"object": "list",
                                        "data": [{"id": "stand-in", "object": "model", "owned_by": "standin"}]})
        if not path.endswith("/chat/completions") or not isinstance(body, dict):
            return self.send_json(404, {"error": {"message": f"no route for {self.command} {self.path}",
                                                  "type": "invalid_request_error"}})
        kind = side_kind(body)
        reply = self.server.script.reply_for(turns_of(body), kind)
        self.server.log.write({"t": time.time(), "reply": {"side": kind, "text": reply.text, "tool": reply.tool,
                                                          "error": reply.error}})
        if reply.delay_ms:
            time.sleep(reply.delay_ms / 1000)
        if reply.error:
            e = reply.error
            return self.send_json(int(e.get("status", 400)), {"error": {
                "message": e.get("message", "scripted error"), "type": e.get("type", "invalid_request_error"),
                "code": None}})
        call = None
        if reply.tool:
            call = {"index": 0, "id": f"call_standin_{next(_ids):04d}", "type": "function",
                    "function": {"name": reply.tool["name"], "arguments": json.dumps(reply.tool.get("input", {}))}}
        finish = "tool_calls" if call else "stop"
        usage = {"prompt_tokens": 100, "completion_tokens": 10, "total_tokens": 110}
        base = {"id": f"chatcmpl-standin-{next(_ids):04d}", "created": int(time.time()),
                "model": body.get("model", "stand-in")}
        if not body.get("stream"):
            message = {"role": "assistant", "content": reply.text or None}
            if call:
                message["tool_calls"] = [{k: v for k, v in call.items() if k != "index"}]
            return self.send_json(200, dict(base, object="chat.completion", usage=usage,
                                            choices=[{"index": 0, "message": message, "finish_reason": finish}]))
        self.start_sse()

        def chunk(choices, **extra):
            data = dict(base, object="chat.completion.chunk", choices=choices, **extra)
            self.wfile.write(f"data: {json.dumps(data)}\n\n".encode())
            self.wfile.flush()

        chunk([{"index": 0, "delta": {"role": "assistant", "content": ""}, "finish_reason": None}])
        if reply.text:
            chunk([{"index": 0, "delta": {"content": reply.text}, "finish_reason": None}])
        if call:
            chunk([{"index": 0, "delta": {"tool_calls": [call]}, "finish_reason": None}])
        chunk([{"index": 0, "delta": {}, "finish_reason": finish}])
        # The usage comes in a chunk of its own, without choices, only when the client asks for it.
        if (body.get("stream_options") or {}).get("include_usage"):
            chunk([], usage=usage)
        self.wfile.write(b"data: [DONE]\n\n")
        self.wfile.flush()


if __name__ == "__main__":
    core.main(ChatHandler)
