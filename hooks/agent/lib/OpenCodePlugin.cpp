#include "OpenCodePlugin.h"

#include "EventLine.h"

namespace ferrovel::OpenCodePlugin {

namespace {

constexpr std::string_view lead
    = R"js(// Ferrovel: hands OpenCode's session events to ferrovel-hook, which adds them to Ferrovel's board.
// Ferrovel's setup wrote this file and its --uninstall removes it; a changed copy is left alone.
import { spawnSync } from "node:child_process"
import { existsSync } from "node:fs"

const hook = )js";

// Waits for the hook, one event at a time, so that the lines keep the order of the events. Only the few
// fields the board reads leave this process, cut short, so a large tool input never travels.
constexpr std::string_view body = R"js(

const short = (value) => (typeof value === "string" ? value.slice(0, 1000) : undefined)

export const Ferrovel = async ({ directory }) => {
  const subagents = new Set()
  const roles = new Map()
  const lastText = new Map()
  const turnError = new Map()
  const send = (name, sessionID, properties = {}) => {
    if (!sessionID || subagents.has(sessionID) || !existsSync(hook)) return
    const payload = JSON.stringify({
      hook_event_name: name,
      session_id: sessionID,
      cwd: directory,
      properties,
      last_assistant_message: short(lastText.get(sessionID)),
      turn_error: turnError.get(sessionID),
    })
    try {
      spawnSync(hook, ["opencode"], { input: payload, stdio: ["pipe", "ignore", "ignore"], timeout: 10000 })
    } catch {}
  }
  return {
    event: async ({ event }) => {
      const p = event.properties ?? {}
      switch (event.type) {
        case "session.created":
          if (p.info?.parentID) subagents.add(p.info.id)
          else send(event.type, p.info?.id ?? p.sessionID)
          return
        case "session.deleted":
          send(event.type, p.info?.id ?? p.sessionID)
          subagents.delete(p.info?.id)
          return
        case "message.updated":
          if (p.info?.id && p.info.role) roles.set(p.info.id, p.info.role)
          return
        case "message.part.updated":
          if (p.part?.type === "text" && roles.get(p.part.messageID) === "assistant")
            lastText.set(p.part.sessionID, p.part.text)
          return
        case "session.error":
          if (p.sessionID) turnError.set(p.sessionID, { name: short(p.error?.name) ?? "Error" })
          return
        case "session.idle":
        case "session.compacted":
          send(event.type, p.sessionID)
          return
        case "permission.asked":
        case "permission.replied":
          send(event.type, p.sessionID, { permission: short(p.permission), reply: short(p.reply) })
          return
      }
    },
    "chat.message": async (input) => {
      roles.clear()
      lastText.delete(input.sessionID)
      turnError.delete(input.sessionID)
      send("chat.message", input.sessionID)
    },
    "tool.execute.before": async (input, output) => {
      const a = output?.args ?? {}
      send("tool.execute.before", input.sessionID, {
        tool: short(input.tool),
        args: { command: short(a.command), description: short(a.description), filePath: short(a.filePath),
                pattern: short(a.pattern), url: short(a.url) },
      })
    },
    "tool.execute.after": async (input) => send("tool.execute.after", input.sessionID, { tool: short(input.tool) }),
  }
}
)js";

} // namespace

std::string text(const std::string& binaryPath)
{
    // A JSON string is a JavaScript string literal; the cap is far above any real path.
    return std::string(lead) + EventLine::quoted(binaryPath, 8192) + std::string(body);
}

std::optional<std::string> ourBinary(std::string_view contents)
{
    if (!contents.starts_with(lead) || !contents.ends_with(body))
        return std::nullopt;
    const auto literal = contents.substr(lead.size(), contents.size() - lead.size() - body.size());
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"')
        return std::nullopt;
    // Only a path we could have written: read back plainly (no escapes to undo), then checked by writing
    // the file again from it.
    std::string path(literal.substr(1, literal.size() - 2));
    if (path.find('\\') != std::string::npos)
        return std::nullopt;
    constexpr std::string_view name = "ferrovel-hook";
    if (!(path == name || (path.ends_with(name) && path[path.size() - name.size() - 1] == '/')))
        return std::nullopt;
    if (text(path) != contents)
        return std::nullopt;
    return path;
}

} // namespace ferrovel::OpenCodePlugin
