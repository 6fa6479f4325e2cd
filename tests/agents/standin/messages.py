"""A stand-in of Anthropic's Messages API (POST /v1/messages, streamed as server-sent events or as one
JSON body), playing the replies of a script. Run: python3 messages.py --script FILE --port-file FILE."""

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
    parts = []
    for block in content or []:
        if isinstance(block, dict) and block.get("type") == "text":
            parts.append(block.get("text", ""))
    return "\n".join(parts)


def turns_of(body):
    turns = []
    for m in body.get("messages", []):
        content = m.get("content")
        results = 0
        if isinstance(content, list):
            results = sum(1 for b in content if isinstance(b, dict) and b.get("type") == "tool_result")
        turns.append(core.Turn(m.get("role", "user"), _text_of(content), results))
    return turns


def side_kind(body):
    """Requests without tools are the client's own errands; the system prompt says which."""
    if body.get("tools"):
        return None
    system = body.get("system")
    text = system if isinstance(system, str) else _text_of(system)
    last = _text_of((body.get("messages") or [{}])[-1].get("content"))
    both = (text + "\n" + last).lower()
    for kind in ("title", "summar", "topic"):
        if kind in both:
            return {"summar": "summary"}.get(kind, kind)
    return "other"


def blocks_of(reply):
    blocks = []
    if reply.text:
        blocks.append({"type": "text", "text": reply.text})
    if reply.tool:
        blocks.append(
            {"type": "tool_use", "id": f"toolu_standin_{next(_ids):04d}", "name": reply.tool["name"],
             "input": reply.tool.get("input", {})})
    return blocks


class MessagesHandler(core.Handler):
    def route(self, body):
        path = self.path.split("?", 1)[0]
        if self.command != "POST":
            return self.send_json(200, {})
        if path.endswith("/count_tokens"):
            return self.send_json(200, {"input_tokens": 1000})
        if not path.endswith("/v1/messages") or not isinstance(body, dict):
            return self.send_json(404, {"type": "error", "error": {"type": "not_found_error", "message": path}})
        kind = side_kind(body)
        reply = self.server.script.reply_for(turns_of(body), kind)
        self.server.log.write({"t": time.time(), "reply": {"side": kind, "text": reply.text, "tool": reply.tool,
                                                          "error": reply.error}})
        if reply.delay_ms:
            time.sleep(reply.delay_ms / 1000)
        if reply.error:
            e = reply.error
            return self.send_json(int(e.get("status", 400)), {
                "type": "error", "error": {"type": e.get("type", "invalid_request_error"),
                                           "message": e.get("message", "scripted error")}})
        model = body.get("model", "claude-standin")
        blocks = blocks_of(reply)
        stop = "tool_use" if reply.tool else "end_turn"
        usage = {"input_tokens": 100, "output_tokens": 10, "cache_creation_input_tokens": 0,
                 "cache_read_input_tokens": 0}
        usage.update(reply.usage)
        message = {"id": f"msg_standin_{next(_ids):04d}", "type": "message", "role": "assistant", "model": model,
                   "stop_reason": None, "stop_sequence": None}
        if not body.get("stream"):
            return self.send_json(200, dict(message, content=blocks, stop_reason=stop, usage=usage))
        self.start_sse()
        self.sse("message_start", {"type": "message_start",
                                   "message": dict(message, content=[], usage=dict(usage, output_tokens=1))})
        for i, block in enumerate(blocks):
            if block["type"] == "text":
                self.sse("content_block_start", {"type": "content_block_start", "index": i,
                                                 "content_block": {"type": "text", "text": ""}})
                self.sse("content_block_delta", {"type": "content_block_delta", "index": i,
                                                 "delta": {"type": "text_delta", "text": block["text"]}})
            else:
                self.sse("content_block_start", {"type": "content_block_start", "index": i,
                                                 "content_block": dict(block, input={})})
                self.sse("content_block_delta", {"type": "content_block_delta", "index": i,
                                                 "delta": {"type": "input_json_delta",
                                                           "partial_json": json.dumps(block["input"])}})
            self.sse("content_block_stop", {"type": "content_block_stop", "index": i})
        self.sse("message_delta", {"type": "message_delta", "delta": {"stop_reason": stop, "stop_sequence": None},
                                   "usage": {"output_tokens": usage["output_tokens"]}})
        self.sse("message_stop", {"type": "message_stop"})


if __name__ == "__main__":
    core.main(MessagesHandler)
