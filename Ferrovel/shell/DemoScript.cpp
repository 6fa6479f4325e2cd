/*
 * Builds the demonstration's events-file lines from a table of timed events for two agents and
 * three shell commands. The table is sorted by offset, and each entry becomes one JSON line whose
 * timestamp is the start time plus its offset. Each step also keeps its relative offset, so the
 * caller can schedule the write against the moment the demonstration began.
 */
#include "shell/DemoScript.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

namespace ferrovel {

namespace {

// One second in milliseconds, so 2 * s is 2000 ms after start.
constexpr Ms s = 1000;

// Filled positionally in the table, so the member order is the table's column order: at, src, id,
// event, cmd, folder, exit, note, title, cause.
struct Line
{
    Ms at;
    std::string src;
    std::string id;
    std::string event;
    // The optional fields default to empty, so a table entry can stop after any column; empty ones
    // are left out of the JSON.
    std::optional<std::string> cmd = {};
    std::optional<std::string> folder = {};
    std::optional<std::int64_t> exit = {};
    std::optional<std::string> note = {};
    std::optional<std::string> title = {};
    std::optional<std::string> cause = {};
};

// ordered_json keeps insertion order, so every line begins with v, ts, src, id, event. The
// timestamp is absolute: a start of 50000 and an offset of 2000 give ts 52000.
std::string encode(Ms start, const Line& line)
{
    nlohmann::ordered_json json;
    json["v"] = 1;
    json["ts"] = start + line.at;
    json["src"] = line.src;
    json["id"] = line.id;
    json["event"] = line.event;
    // Only agent lines carry "kind"; shell lines have none.
    if (line.src == "claude")
        json["kind"] = "agent";
    if (line.cmd)
        json["cmd"] = *line.cmd;
    if (line.folder)
        json["folder"] = *line.folder;
    if (line.exit)
        json["exit"] = *line.exit;
    if (line.note)
        json["note"] = *line.note;
    if (line.title)
        json["title"] = *line.title;
    if (line.cause)
        json["cause"] = *line.cause;
    // dump() without an indent gives the whole object on one line with no line breaks, matching
    // one event per line in the events file.
    return json.dump();
}

} // namespace

// The folders are built under home, so in demo mode they lie inside the temporary home.
std::vector<DemoStep> demoScript(Ms start, const std::string& home)
{
    const std::string app = home + "/src/orbit-app";
    const std::string site = home + "/src/harbour-site";
    const std::string agentA = "5d0c6a52-demo-4c1e-9b1e-quiet-owl";
    const std::string agentB = "a81f3e07-demo-46d2-8f0a-brisk-fox";

    // The entries are grouped by story, not by time. For example, the build starting at 6 s comes
    // after agent lines at 9 s, which is why the sort below is needed.
    std::vector<Line> lines {
        // The first agent starts on a task and works through it.
        {2 * s, "claude", agentA, "start", {}, app},
        {4 * s, "claude", agentA, "resume", {}, app, {}, {}, "Speed up the image cache"},
        {9 * s, "claude", agentA, "activity", {}, app, {}, "Reading src/cache/ImageCache.cpp"},
        // A long build.
        {6 * s, "shell", "demo-build-1", "start", "cmake --build build --parallel", app},
        // A test run that fails almost at once.
        {14 * s, "shell", "demo-test-1", "start", "ctest --test-dir build -R cache", app},
        {19 * s, "shell", "demo-test-1", "stop", {}, {}, 8},
        {24 * s, "claude", agentA, "activity", {}, app, {}, "Editing src/cache/ImageCache.cpp"},
        // The second agent starts on the web site.
        {31 * s, "claude", agentB, "start", {}, site},
        {33 * s, "claude", agentB, "resume", {}, site, {}, {}, "Update the release notes page"},
        {38 * s, "claude", agentB, "activity", {}, site, {}, "Reading content/releases.md"},
        {44 * s, "claude", agentA, "activity", {}, app, {}, "Running the cache benchmarks"},
        // A test suite that fails late.
        {47 * s, "shell", "demo-test-2", "start", "pytest -q tests/integration", site},
        {58 * s, "claude", agentB, "activity", {}, site, {}, "Editing content/releases.md"},
        // The first agent has a question.
        {66 * s, "claude", agentA, "wait", {}, app, {}, "Claude has a question for you"},
        {96 * s, "shell", "demo-build-1", "stop", {}, {}, 0},
        {104 * s, "claude", agentA, "resume", {}, app, {}, {}, {}, "handback"},
        {110 * s, "claude", agentA, "activity", {}, app, {}, "Editing src/cache/Eviction.cpp"},
        // The second agent needs permission and is left waiting.
        {118 * s, "claude", agentB, "wait", {}, site, {}, "Claude needs your permission to use Bash"},
        {134 * s, "claude", agentA, "activity", {}, app, {}, "Running ctest"},
        {152 * s, "shell", "demo-test-2", "stop", {}, {}, 1},
        {166 * s, "claude", agentA, "stop", {}, app, 0},
    };
    // The stable sort puts steps in offset order, as the header promises, and keeps table order
    // among entries with equal offsets.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });

    // Each step pairs the relative offset, used for scheduling, with the line carrying the
    // absolute timestamp.
    std::vector<DemoStep> steps;
    steps.reserve(lines.size());
    for (const Line& line : lines)
        steps.push_back({line.at, encode(start, line)});
    return steps;
}

} // namespace ferrovel
