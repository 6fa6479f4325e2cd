// ferrovel-hook: the coding agents' hook and the tool that registers it.
//
//   ferrovel-hook                      read one Claude Code hook payload on stdin, append its event line
//   ferrovel-hook AGENT [WORDS...]     the same for another agent (`qwen`, `copilot EVENT`); the agent
//                                      runs these, and they print nothing and always succeed
//   ferrovel-hook agents               list the agents: short name, a tab, the name users know
//   ferrovel-hook install-AGENT [--agent-version TEXT]
//                                      add our entries to the agent's configuration; exits 3, changing
//                                      nothing, when the agent is not installed
//   ferrovel-hook uninstall-AGENT      remove them
//   ferrovel-hook install-zsh RC HOOKFILE
//   ferrovel-hook uninstall-zsh RC     add or remove the block in .zshrc that sources HOOKFILE
//   ferrovel-hook install-bash RC HOOKFILE
//   ferrovel-hook uninstall-bash RC    the same for .bashrc
//   ferrovel-hook install-fish RC HOOKFILE
//   ferrovel-hook uninstall-fish RC    the same for fish's config.fish, in fish's words

#include "AgentAdapter.h"
#include "ClaudeSettings.h"
#include "EventLine.h"
#include "HookFiles.h"
#include "Payload.h"
#include "Programs.h"
#include "TerminalPlace.h"
#include "ZshRc.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace ferrovel;

namespace {

// Big tool inputs and outputs arrive here; beyond this the payload is cut and the rest drained.
constexpr std::size_t payloadLimit = 4u << 20;
// Well inside the agent's own timeout for the handler.
constexpr int stdinTimeoutMs = 3000;

// A `--version` that takes longer than this is not waited for; all events are registered then.
constexpr int versionTimeoutMs = 10000;
// install-AGENT's exit status when the agent is not installed and nothing was touched.
constexpr int notInstalled = 3;

int runHook(const AgentAdapter& agent, const std::vector<std::string>& words) noexcept
{
    try {
        const auto input = HookFiles::readAll(STDIN_FILENO, payloadLimit, stdinTimeoutMs);
        const auto payload = Payload::parse(input.bytes, input.truncated);
        const Ms now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch())
                           .count();
        // One write for all of a payload's lines, so that no other hook's line comes between them.
        std::string lines;
        for (Event line : agent.eventsFor(payload, words, now)) {
            // A session's start says where it runs, so its train can bring the terminal to the front.
            if (line.event == Event::Name::start) {
                const auto env = [](const char* name) -> const char* { return std::getenv(name); };
                line.term = TerminalPlace::gather(env, TerminalPlace::agentPid(env, ::getpid()));
            }
            lines += EventLine::format(line);
        }
        if (!lines.empty())
            HookFiles::appendLine(HookFiles::sharedDir() + "/events.ndjson", lines);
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

int fail(const std::string& message)
{
    std::fprintf(stderr, "ferrovel-hook: %s\n", message.c_str());
    return 1;
}

std::string searchPath()
{
    const char* path = std::getenv("PATH");
    return path ? path : "";
}

// The file as it was before the setup touched it, byte for byte, when `contents` says the same: our
// entries came out and nothing else changed since. Otherwise `contents`, as written now.
std::string asBefore(const std::string& path, const std::string& contents)
{
    const auto before = HookFiles::readFile(HookFiles::backupPath(path));
    if (!before)
        return contents;
    std::string ignored;
    const auto then = ClaudeSettings::parse(*before, ignored);
    const auto now = ClaudeSettings::parse(contents, ignored);
    return then && now && *then == *now ? *before : contents;
}

// An agent is installed when its program is on PATH or its own folder is there.
bool installed(const AgentAdapter& agent)
{
    struct stat st
    {
    };
    return Programs::find(agent.program(), searchPath())
        || (::stat(agent.configDir().c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

// Reads, changes and atomically rewrites the agent's hook file; an unreadable or invalid file is left
// exactly as it is.
int editAgent(const AgentAdapter& agent, bool install, std::optional<std::string> agentVersion)
{
    const std::string name(agent.names().name);
    if (install && !installed(agent)) {
        std::printf("%s: not installed (no %s on PATH, no %s), so no hooks\n", name.c_str(),
            std::string(agent.program()).c_str(), agent.configDir().c_str());
        return notInstalled;
    }
    std::string error;
    const auto target = HookFiles::editTarget(agent.hookFile(), error);
    if (!target)
        return fail(error);
    const std::string& path = *target;
    bool missing = false;
    std::string why;
    const auto text = HookFiles::readFile(path, &missing, &why);
    if (!text && !missing)
        return fail("cannot read " + path + ": " + why + "; it was left unchanged");
    if (!text && !install) {
        std::printf("%s: no hooks file, nothing to remove\n", name.c_str());
        return 0;
    }
    if (install && !agentVersion && agent.gatesOnVersion())
        if (const auto program = Programs::find(agent.program(), searchPath()))
            agentVersion = Programs::versionLine(*program, versionTimeoutMs);
    auto change = install ? agent.install(text, selfPath(), agentVersion) : agent.uninstall(text);
    if (!install && change.changed && change.contents)
        change.contents = asBefore(path, *change.contents);
    if (!change.error.empty())
        return fail(path + " was left unchanged: " + change.error + ". Fix it and run the setup again.");
    if (!change.changed) {
        std::printf(install ? "%s: hooks already in place (%s)\n" : "%s: no Ferrovel hooks in %s\n",
            name.c_str(), path.c_str());
        return 0;
    }
    // A file that held nothing but our entries, or one that is ours alone, needs no backup: nothing of the
    // user's is in it.
    const bool backup = !change.ownFile && change.contents;
    if (!HookFiles::replaceWithBackup(path, backup ? text : std::nullopt, change.contents, 0600, error))
        return fail(error);
    if (install) {
        std::printf("%s: hooks added for %zu events in %s\n", name.c_str(), change.events, path.c_str());
        return 0;
    }
    if (!change.contents) {
        // The folders the setup made for the file go with it, up to the agent's own, once nothing else is
        // in them.
        const std::string top = agent.configDir();
        for (std::string dir = path.substr(0, path.find_last_of('/'));
             dir.size() >= top.size() && dir.size() > 1; dir = dir.substr(0, dir.find_last_of('/')))
            if (::rmdir(dir.c_str()) != 0)
                break;
    }
    std::printf("%s: hooks removed from %s\n", name.c_str(), path.c_str());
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
        "usage: ferrovel-hook [AGENT [WORDS...]]   (as the agent's hook: payload on stdin)\n"
        "       ferrovel-hook agents\n"
        "       ferrovel-hook install-AGENT [--agent-version TEXT]\n"
        "       ferrovel-hook uninstall-AGENT\n"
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
    // Claude Code's entries run the program with no words, as they always have.
    if (argc < 2)
        return runHook(*adapterFor("claude"), {});
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (const AgentAdapter* agent = adapterFor(args[0]))
        return runHook(*agent, std::vector<std::string>(args.begin() + 1, args.end()));
    try {
        if (args[0] == "agents" && args.size() == 1) {
            for (const AgentAdapter* agent : agentAdapters())
                std::printf(
                    "%s\t%s\n", std::string(agent->id()).c_str(), std::string(agent->names().name).c_str());
            return 0;
        }
        if (args[0].starts_with("install-"))
            if (const AgentAdapter* agent = adapterFor(std::string_view(args[0]).substr(8));
                agent && (args.size() == 1 || (args.size() == 3 && args[1] == "--agent-version")))
                return editAgent(*agent, true, args.size() == 3 ? std::optional(args[2]) : std::nullopt);
        if (args[0].starts_with("uninstall-") && args.size() == 1)
            if (const AgentAdapter* agent = adapterFor(std::string_view(args[0]).substr(10)))
                return editAgent(*agent, false, std::nullopt);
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
