#pragma once

// What the shell hook tests share: a temporary home the setup script has installed a hook into, the runs
// its events file records, the terminal environments every hook must report alike, and the reference for
// how a hook cuts a long text.

#include "HookTestSupport.h"
#include "ZshSession.h"
#include "core/Event.h"
#include "core/TerminalInfo.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ferrovel::test {

// A home of its own with the shell's start-up file `rcName` (relative to the home).
struct ShellHome
{
    explicit ShellHome(std::string rcName);

    TempDir dir;
    std::string rcName;

    std::string path(const std::string& name) const { return dir.path().string() + "/" + name; }
    std::string rc() const { return path(rcName); }
    std::string events() const { return path(".ferrovel/events.ndjson"); }
    std::vector<std::string> env(const std::vector<std::string>& extra = {}) const
    {
        return userEnvironment(dir.path().string(), extra);
    }

    // Writes the start-up file as `head`, runs the setup script (which adds its block) and appends `tail`.
    void install(const std::string& head, const std::string& tail);

    // The shell's lines, every one of which the app's parser must accept and none longer than 4 KiB.
    std::vector<Event> shellEvents() const;
};

struct CommandRun
{
    CommandRun() = default;
    CommandRun(std::string cmd, std::int64_t exit, std::string folder = {})
        : cmd(std::move(cmd))
        , exit(exit)
        , folder(std::move(folder))
    {
    }
    std::string cmd;
    std::int64_t exit = 0;
    std::string folder; // checked when not empty
};

bool operator==(const CommandRun& a, const CommandRun& b);
std::ostream& operator<<(std::ostream& os, const CommandRun& r);

// Pairs each start with its stop, checking each command gives exactly one of each, in order, with an
// exit status, and that a stop never comes before its start.
std::vector<CommandRun> runsOf(const std::vector<Event>& events);

// Types each line into the shell and returns the runs expected of them (lines with an empty command
// are expected to leave none).
std::vector<CommandRun> typeAll(
    ZshSession& shell, const std::vector<std::pair<std::string, CommandRun>>& typed);

// Waits until `done` holds, at most 20 s: a guard against a hang, never a measure of time.
bool waitUntil(const std::function<bool()>& done);

// Runs `sleep 30` in `shell` and closes its terminal once the command runs (the shell's child has become
// `sleep` then).
void hangUpWhileSleeping(ZshSession& shell);

// The shell session an event's id belongs to.
std::string sessionOf(const Event& e);

// What a shell reports about the terminal it runs in, from its environment: plain values go in as they
// are, anything odd is left out, and the shell's pid is always there.
struct TermCase
{
    const char* what;
    std::vector<std::string> env;
    TerminalInfo want; // pid is filled in from the shell
};
std::vector<TermCase> termCases();

// One character of a text as a hook reads it: a whole UTF-8 sequence, or one byte that is not part of
// one (which the hook writes as U+FFFD).
std::vector<std::string> charactersOf(const std::string& text);
// The JSON string form of one character as a hook writes it.
std::string escaped(const std::string& c);
// What a hook must keep of `text` within `budget` bytes once escaped: the longest prefix of characters
// that fits, and the size of its escaped form.
std::pair<std::string, std::size_t> longestPrefix(const std::string& text, std::size_t budget);

} // namespace ferrovel::test
