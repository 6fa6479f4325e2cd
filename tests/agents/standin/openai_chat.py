"""A stand-in of the OpenAI chat completions API (POST /v1/chat/completions, streamed or not), for the
clients that speak it: Qwen Code here, OpenCode later. The script's tool calls use the client's own tool
names; `input` becomes the call's JSON `arguments`.
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import core  # noqa: E402


def _text_of(content):
    if isinstance(content, str):
        return content
    if isinstance(content, list):
        return "".join(p.get("text", "") for p in content if isinstance(p, dict))
    return ""


def turns_of(body):
    """The conversation as core's turns: tool results (role "tool") count as one user turn of results."""
    turns = []
    for m in body.get("messages") or []:
        role = m.get("role")
        if role == "assistant":
            turns.append(core.Turn("assistant", _text_of(m.get("content"))))
        elif role == "user":
            turns.append(core.Turn("user", _text_of(m.get("content"))))
        elif role == "tool":
            if turns and turns[-1].role == "user" and turns[-1].tool_results:
                turns[-1].tool_results += 1
            else:
                turns.append(core.Turn("user", "", tool_results=1))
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
        path = self.path.split("?")[0].rstrip("/")
        if self.command == "GET" and path.endswith("/models"):
            self.send_json(200, {"object": "list", "data": [{"id": "stand-in", "object": "model", "owned_by": "standin"}]})
            return
        if not (self.command == "POST" and path.endswith("/chat/completions")) or not isinstance(body, dict):
            self.send_json(404, {"error": {"message": f"no route for {self.command} {self.path}", "type": "invalid_request_error"}})
            return
        reply = self.server.script.reply_for(turns_of(body), side_kind(body))
        if reply.delay_ms:
            time.sleep(reply.delay_ms / 1000)
        if reply.error:
            e = reply.error
            self.send_json(int(e.get("status", 500)), {"error": {"message": e.get("message", "stand-in error"),
                                                               "type": e.get("type", "server_error"), "code": None}})
            return
        call = None
        if reply.tool:
            call = {"index": 0, "id": f"call_standin_{int(time.time() * 1000)}", "type": "function",
                    "function": {"name": reply.tool["name"], "arguments": json.dumps(reply.tool.get("input", {}))}}
        finish = "tool_calls" if call else "stop"
        usage = {"prompt_tokens": 10, "completion_tokens": 5, "total_tokens": 15}
        base = {"id": f"chatcmpl-standin-{int(time.time() * 1000)}", "created": int(time.time()),
                "model": body.get("model", "stand-in")}
        if not body.get("stream"):
            message = {"role": "assistant", "content": reply.text or None}
            if call:
                message["tool_calls"] = [{k: v for k, v in call.items() if k != "index"}]
            self.send_json(200, {**base, "object": "chat.completion", "usage": usage,
                                 "choices": [{"index": 0, "message": message, "finish_reason": finish}]})
            return
        self.start_sse()

        def chunk(delta, finish_reason=None, **extra):
            data = {**base, "object": "chat.completion.chunk",
                    "choices": [{"index": 0, "delta": delta, "finish_reason": finish_reason}], **extra}
            self.wfile.write(f"data: {json.dumps(data)}\n\n".encode())
            self.wfile.flush()

        chunk({"role": "assistant", "content": ""})
        if reply.text:
            chunk({"content": reply.text})
        if call:
            chunk({"tool_calls": [call]})
        chunk({}, finish)
        if (body.get("stream_options") or {}).get("include_usage"):
            data = {**base, "object": "chat.completion.chunk", "choices": [], "usage": usage}
            self.wfile.write(f"data: {json.dumps(data)}\n\n".encode())
        self.wfile.write(b"data: [DONE]\n\n")
        self.wfile.flush()


if __name__ == "__main__":
    core.main(ChatHandler)
