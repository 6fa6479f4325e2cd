// The tests' second plugin: every bus event and tool hook as OpenCode hands it to a plugin, one JSON line
// each, in the file named by FERROVEL_RAW_LOG, beside the lines Ferrovel's plugin has ferrovel-hook write.
import { appendFileSync } from "node:fs"

const log = (type, data) => appendFileSync(process.env.FERROVEL_RAW_LOG, JSON.stringify({ type, ...data }) + "\n")

export const RawEvents = async () => ({
  event: async ({ event }) => log(event.type, { properties: event.properties }),
  "chat.message": async (input) => log("chat.message", { properties: { sessionID: input.sessionID } }),
  "tool.execute.before": async (input) => log("tool.execute.before", { properties: input }),
  "tool.execute.after": async (input) => log("tool.execute.after", { properties: input }),
})
