// ferrovel-hook: the coding agent's hook and the tool that registers it.
//
//   ferrovel-hook                      read one hook payload on stdin, append its event line (the agent
//                                      runs this; it prints nothing and always succeeds)
//   ferrovel-hook install-claude [--agent-version TEXT]
//   ferrovel-hook uninstall-claude     add or remove our entries in the agent's settings.json
//   ferrovel-hook install-zsh RC HOOKFILE
//   ferrovel-hook uninstall-zsh RC     add or remove the block in .zshrc that sources HOOKFILE
//   ferrovel-hook install-bash RC HOOKFILE
//   ferrovel-hook uninstall-bash RC    the same for .bashrc
//   ferrovel-hook install-fish RC HOOKFILE
//   ferrovel-hook uninstall-fish RC    the same for fish's config.fish, in fish's words

#include "AgentHook.h"
#include "ClaudeSettings.h"
#include "EventLine.h"
#include "HookFiles.h"
#include "Payload.h"
#include "TerminalPlace.h"
#include "Transcript.h"
#include "ZshRc.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace ferrovel;

namespace {

// Big tool inputs and outputs arrive here; beyond this the payload is cut and the rest drained.
constexpr std::size_t payloadLimit = 4u << 20;
// Well inside the agent's own timeout for the handler.
constexpr int stdinTimeoutMs = 3000;

int runHook() noexcept
{
    try {
        const auto input = HookFiles::readAll(STDIN_FILENO, payloadLimit, stdinTimeoutMs);
        const auto payload = Payload::parse(input.bytes, input.truncated);
        const Ms now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch())
                           .count();
        const auto event = AgentHook::eventFor(
            payload, now, [](const std::string& path) { return Transcript::latestTitleInFile(path); });
        if (event) {
            Event line = *event;
            // A session's start says where it runs, so its train can bring the terminal to the front.
            if (line.event == Event::Name::start) {
                const auto env = [](const char* name) -> const char* { return std::getenv(name); };
                line.term = TerminalPlace::gather(env, TerminalPlace::agentPid(env, ::getpid()));
            }
            HookFiles::appendLine(HookFiles::sharedDir() + "/events.ndjson", EventLine::format(line));
        }
    } catch (...) {
        // The agent must never see this hook fail.
    }
    return 0;
}

std::string selfPath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string("ferrovel-hook");
}

std::string settingsPath()
{
    const char* dir = std::getenv("CLAUDE_CONFIG_DIR");
    return (dir && *dir ? std::string(dir) : HookFiles::homeDir() + "/.claude") + "/settings.json";
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "ferrovel-hook: %s\n", message.c_str());
    return 1;
}

// Reads, changes and atomically rewrites the agent's settings; an unreadable or invalid file is left
// exactly as it is.
int editClaude(bool install, const std::optional<std::string>& agentVersion)
{
    std::string error;
    const auto target = HookFiles::editTarget(settingsPath(), error);
    if (!target)
        return fail(error);
    const std::string& path = *target;
    bool missing = false;
    std::string why;
    const auto text = HookFiles::readFile(path, &missing, &why);
    if (!text && !missing)
        return fail("cannot read " + path + ": " + why + "; it was left unchanged");
    if (!text && !install) {
        std::printf("Claude Code: no settings file, nothing to remove\n");
        return 0;
    }
    ClaudeSettings::Document doc = ClaudeSettings::Document::object();
    if (text) {
        std::string why;
        auto parsed = ClaudeSettings::parse(*text, why);
        if (!parsed)
            return fail(path + " was left unchanged: " + why + ". Fix it and run the setup again.");
        doc = std::move(*parsed);
    }
    const auto version = agentVersion ? ClaudeSettings::parseVersion(*agentVersion) : std::nullopt;
    const auto events = ClaudeSettings::eventsFor(version);
    const auto change = install
        ? ClaudeSettings::install(std::move(doc), ClaudeSettings::hookCommand(selfPath()), events)
        : ClaudeSettings::uninstall(std::move(doc));
    if (!change.settings)
        return fail(path + " was left unchanged: " + change.error);
    if (!change.changed) {
        std::printf(
            install ? "Claude Code: hooks already in place (%s)\n" : "Claude Code: no Ferrovel hooks in %s\n",
            path.c_str());
        return 0;
    }
    if (!HookFiles::replaceWithBackup(path, text, change.settings->dump(2) + "\n", 0600, error))
        return fail(error);
    if (install)
        std::printf("Claude Code: hooks added for %zu events in %s\n", events.size(), path.c_str());
    else
        std::printf("Claude Code: hooks removed from %s\n", path.c_str());
    return 0;
}

// The block is the same for zsh and bash, and says the same in fish's words; `shell` names the one in
// the messages.
int editRc(const std::string& rcPath, const std::optional<std::string>& hookFile, const char* shell,
    ZshRc::Syntax syntax = ZshRc::Syntax::zsh)
{
    std::string error;
    const auto target = HookFiles::editTarget(rcPath, error);
    if (!target)
        return fail(error);
    const std::string& path = *target;
    bool missing = false;
    std::string why;
    const auto text = HookFiles::readFile(path, &missing, &why);
    if (!text && !missing)
        return fail("cannot read " + path + ": " + why + "; it was left unchanged");
    const auto edit
        = hookFile ? ZshRc::withBlock(text, *hookFile, syntax) : ZshRc::withoutBlock(text, syntax);
    if (!edit.error.empty())
        return fail(path + " was left unchanged: " + edit.error);
    if (!edit.changed) {
        std::printf(hookFile ? "%s: hook already loaded from %s\n" : "%s: no Ferrovel block in %s\n", shell,
            path.c_str());
        return 0;
    }
    if (!HookFiles::replaceWithBackup(path, text, edit.contents, 0644, error))
        return fail(error);
    std::printf(hookFile ? "%s: hook loaded from %s\n" : "%s: hook removed from %s\n", shell, path.c_str());
    if (edit.foreignLines)
        std::printf("%s: Ferrovel's block in %s held lines Ferrovel did not write; they went with it. The "
                    "file as it was is in %s\n",
            shell, path.c_str(), HookFiles::backupPath(path).c_str());
    return 0;
}

int usage()
{
    std::fprintf(stderr,
        "usage: ferrovel-hook                  (as the agent's hook: payload on stdin)\n"
        "       ferrovel-hook install-claude [--agent-version TEXT]\n"
        "       ferrovel-hook uninstall-claude\n"
        "       ferrovel-hook install-zsh RC HOOKFILE\n"
        "       ferrovel-hook uninstall-zsh RC\n"
        "       ferrovel-hook install-bash RC HOOKFILE\n"
        "       ferrovel-hook uninstall-bash RC\n"
        "       ferrovel-hook install-fish RC HOOKFILE\n"
        "       ferrovel-hook uninstall-fish RC\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return runHook();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args[0] == "install-claude"
            && (args.size() == 1 || (args.size() == 3 && args[1] == "--agent-version")))
            return editClaude(true, args.size() == 3 ? std::optional(args[2]) : std::nullopt);
        if (args[0] == "uninstall-claude" && args.size() == 1)
            return editClaude(false, std::nullopt);
        if (args[0] == "install-zsh" && args.size() == 3)
            return editRc(args[1], args[2], "zsh");
        if (args[0] == "uninstall-zsh" && args.size() == 2)
            return editRc(args[1], std::nullopt, "zsh");
        if (args[0] == "install-bash" && args.size() == 3)
            return editRc(args[1], args[2], "bash");
        if (args[0] == "uninstall-bash" && args.size() == 2)
            return editRc(args[1], std::nullopt, "bash");
        if (args[0] == "install-fish" && args.size() == 3)
            return editRc(args[1], args[2], "fish", ZshRc::Syntax::fish);
        if (args[0] == "uninstall-fish" && args.size() == 2)
            return editRc(args[1], std::nullopt, "fish", ZshRc::Syntax::fish);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return usage();
}
