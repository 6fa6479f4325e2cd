"""A stand-in of OpenAI's Responses API (POST /v1/responses, streamed as server-sent events), playing the
replies of a script. Run: python3 responses.py --script FILE --port-file FILE."""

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
    return "\n".join(p.get("text", "") for p in content or [] if isinstance(p, dict) and "text" in p)


def turns_of(body):
    """The input items as turns. One reply of ours comes back as several items (a message, then a
    function call): consecutive items of the model are one turn."""
    turns = []
    items = body.get("input")
    if isinstance(items, str):
        items = [{"type": "message", "role": "user", "content": items}]
    for item in items or []:
        kind = item.get("type", "message")
        if kind == "function_call_output":
            turns.append(core.Turn("user", "", 1))
            continue
        if kind == "message" and item.get("role") in ("user", "developer", "system"):
            if item.get("role") == "user":
                turns.append(core.Turn("user", _text_of(item.get("content"))))
            continue
        if kind in ("message", "function_call", "reasoning"):
            if not turns or turns[-1].role != "assistant":
                turns.append(core.Turn("assistant"))
    return turns


def output_of(reply):
    items = []
    if reply.text:
        items.append({"type": "message", "id": f"msg_standin_{next(_ids):04d}", "role": "assistant",
                      "status": "completed",
                      "content": [{"type": "output_text", "text": reply.text, "annotations": []}]})
    if reply.tool:
        n = next(_ids)
        items.append({"type": "function_call", "id": f"fc_standin_{n:04d}", "call_id": f"call_standin_{n:04d}",
                      "name": reply.tool["name"], "arguments": json.dumps(reply.tool.get("input", {})),
                      "status": "completed"})
    return items


class ResponsesHandler(core.Handler):
    def route(self, body):
        path = self.path.split("?", 1)[0]
        if self.command != "POST":
            if path.endswith("/models"):
                return self.send_json(200, {"object": "list", "data": [], "models": []})
            return self.send_json(200, {})
        if not path.endswith("/responses") or not isinstance(body, dict):
            return self.send_json(404, {"error": {"message": path, "type": "not_found"}})
        reply = self.server.script.reply_for(turns_of(body))
        self.server.log.write({"t": time.time(), "reply": {"text": reply.text, "tool": reply.tool,
                                                          "error": reply.error}})
        if reply.delay_ms:
            time.sleep(reply.delay_ms / 1000)
        if reply.error:
            e = reply.error
            return self.send_json(int(e.get("status", 400)), {"error": {
                "message": e.get("message", "scripted error"), "type": e.get("type", "invalid_request_error"),
                "code": None, "param": None}})
        rid = f"resp_standin_{next(_ids):04d}"
        base = {"id": rid, "object": "response", "created_at": int(time.time()), "model": body.get("model", "stand-in")}
        usage = {"input_tokens": 100, "input_tokens_details": {"cached_tokens": 0}, "output_tokens": 10,
                 "output_tokens_details": {"reasoning_tokens": 0}, "total_tokens": 110}
        usage.update(reply.usage)
        items = output_of(reply)
        self.start_sse()
        self.sse("response.created", {"type": "response.created", "response": dict(base, status="in_progress",
                                                                                   output=[])})
        for i, item in enumerate(items):
            self.sse("response.output_item.added", {"type": "response.output_item.added", "output_index": i,
                                                    "item": item})
            self.sse("response.output_item.done", {"type": "response.output_item.done", "output_index": i,
                                                   "item": item})
        self.sse("response.completed", {"type": "response.completed",
                                        "response": dict(base, status="completed", output=items, usage=usage)})


if __name__ == "__main__":
    core.main(ResponsesHandler)
