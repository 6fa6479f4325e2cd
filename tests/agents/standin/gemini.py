"""A stand-in of the Gemini API (POST /v1beta/models/MODEL:generateContent and :streamGenerateContent,
the stream as server-sent `data:` lines), playing the replies of a script.
Run: python3 gemini.py --script FILE --port-file FILE."""

import itertools
import os
import sys
import time
import json

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import core  # noqa: E402

_ids = itertools.count(1)


def turns_of(body):
    turns = []
    for c in body.get("contents") or []:
        parts = c.get("parts") or []
        text = "\n".join(p.get("text", "") for p in parts if isinstance(p, dict) and "text" in p)
        results = sum(1 for p in parts if isinstance(p, dict) and "functionResponse" in p)
        turns.append(core.Turn("assistant" if c.get("role") == "model" else "user", text, results))
    return turns


def filled(schema):
    """A smallest value that validates against a JSON schema: the client routes each prompt through a
    side request whose answer it checks against the schema it sent."""
    if not isinstance(schema, dict):
        return None
    if "enum" in schema and schema["enum"]:
        return schema["enum"][0]
    kind = schema.get("type")
    kind = kind[0] if isinstance(kind, list) else kind
    kind = kind.lower() if isinstance(kind, str) else kind
    if kind == "object" or "properties" in schema:
        return {k: filled(v) for k, v in (schema.get("properties") or {}).items()}
    if kind == "array":
        return []
    if kind in ("integer", "number"):
        return schema.get("minimum", 1)
    if kind == "boolean":
        return False
    return "simple"


def parts_of(reply):
    parts = []
    if reply.text:
        parts.append({"text": reply.text})
    if reply.tool:
        parts.append({"functionCall": {"name": reply.tool["name"], "args": reply.tool.get("input", {})}})
    return parts


class GeminiHandler(core.Handler):
    def route(self, body):
        path = self.path.split("?", 1)[0]
        if self.command != "POST":
            return self.send_json(200, {})
        if ":countTokens" in path:
            return self.send_json(200, {"totalTokens": 1000})
        if not isinstance(body, dict) or not (path.endswith(":generateContent")
                                              or path.endswith(":streamGenerateContent")):
            return self.send_json(404, {"error": {"code": 404, "message": path, "status": "NOT_FOUND"}})
        config = body.get("generationConfig") or {}
        schema = config.get("responseJsonSchema") or config.get("responseSchema")
        usage = {"promptTokenCount": 100, "candidatesTokenCount": 10, "totalTokenCount": 110}
        if schema is not None:
            # A side request (the router's choice of model): any answer that fits its schema.
            answer = {"candidates": [{"content": {"role": "model", "parts": [{"text": json.dumps(filled(schema))}]},
                                      "finishReason": "STOP", "index": 0}], "usageMetadata": usage}
            self.server.log.write({"t": time.time(), "reply": {"side": "schema"}})
            return self.send_json(200, answer)
        reply = self.server.script.reply_for(turns_of(body))
        self.server.log.write({"t": time.time(), "reply": {"text": reply.text, "tool": reply.tool,
                                                          "error": reply.error}})
        if reply.delay_ms:
            time.sleep(reply.delay_ms / 1000)
        if reply.error:
            e = reply.error
            status = int(e.get("status", 400))
            return self.send_json(status, {"error": {"code": status, "message": e.get("message", "scripted error"),
                                                     "status": e.get("type", "INVALID_ARGUMENT")}})
        answer = {"candidates": [{"content": {"role": "model", "parts": parts_of(reply)}, "finishReason": "STOP",
                                  "index": 0}], "usageMetadata": usage,
                  "responseId": f"standin-{next(_ids):04d}"}
        if path.endswith(":generateContent"):
            return self.send_json(200, answer)
        self.start_sse()
        self.wfile.write(f"data: {json.dumps(answer)}\n\n".encode())
        self.wfile.flush()


if __name__ == "__main__":
    core.main(GeminiHandler)
