// Figures for the hooks. Run: build/default/bin/ferrovel-bench-hooks
//   zshHook/<setup>   µs per command for preexec + precmd over 10,000 commands in zsh (2,000 for the
//                     slow date-forking hook; empty_functions: two hooks that do nothing), and the forks
//                     per command (counted with strace when it is installed)
//   zshTyped/<setup>  the same with the lines fed to an interactive zsh on its standard input, so that the
//                     shell's own loop runs the hooks around each line, as at a prompt
//   bashHook/<setup>  the same in bash (300 commands for the date-forking hook): PS0, the DEBUG trap and
//                     PROMPT_COMMAND around each command; simple_* is per simple command inside one
//                     running line (a loop typed at the prompt)
//   fishHook/<setup>  the same in fish (300 commands for the date-forking hook): the fish_preexec and
//                     fish_postexec events around each command
//   HookProgram       ferrovel-hook per agent event, from spawn to exit (median and 90th percentile)
//   SpawnTrue         /bin/true spawned the same way: what any process start costs on this machine
//   HookMapping       the same payload mapped and formatted in process, without the process around it

#include "ClaudeHook.h"
#include "EventLine.h"
#include "Payload.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string payload
    = R"({"session_id":"0f6c3c1e-5a0b-4c4e-9d52-3a1f2b7c9e10","transcript_path":"/home/u/.claude/projects/p/s.jsonl",)"
      R"("cwd":"/home/u/src/project","permission_mode":"default","hook_event_name":"PreToolUse","tool_name":"Bash",)"
      R"("tool_input":{"command":"npm test -- --watch=false","description":"Run the test suite","timeout":120000,)"
      R"("run_in_background":false},"tool_use_id":"toolu_01ABC123"})";

struct Scratch
{
    fs::path dir;
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "ferrovel-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
    }
    ~Scratch() { fs::remove_all(dir); }
};

std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        ::pclose(p);
    }
    return out;
}

// Runs `loop` in `shell` (its command line up to the script) with one setup and reads the µs per command
// it prints; then counts the forks of a shorter run under strace (new processes only: fish starts
// threads of its own, which cost no process).
void shellHook(benchmark::State& state, const std::string& shell, const char* loop, const char* hookFile,
    const std::string& mode, int commands)
{
    Scratch scratch;
    const fs::path hook = scratch.dir / fs::path(hookFile).filename();
    fs::copy_file(hookFile, hook);
    std::ofstream(scratch.dir / "events.ndjson").flush();
    const auto command = [&](int n) {
        return shell + " " + loop + " " + mode + " " + std::to_string(n) + " '" + hook.string()
            + "' </dev/null";
    };
    double usPerCommand = 0;
    for (auto _ : state)
        usPerCommand = std::atof(capture(command(commands) + " 2>/dev/null").c_str());
    state.counters["us_per_command"] = usPerCommand;

    // Forks per command: a shorter run under strace, which slows everything, so only counted.
    if (std::system("command -v strace >/dev/null 2>&1") == 0) {
        const int counted = std::min(commands, 200);
        const std::string log = (scratch.dir / "strace.log").string();
        // The forks of a run with no command at all (the shell's own start and exit) are not the hook's.
        const auto forks = [&](int n) {
            std::system(("strace -f -qq -e trace=fork,vfork,clone,clone3 -o '" + log + "' " + command(n)
                + " >/dev/null 2>&1")
                            .c_str());
            std::ifstream in(log);
            std::size_t count = 0;
            for (std::string line; std::getline(in, line);)
                count += (line.find("clone") != std::string::npos || line.find("fork") != std::string::npos)
                    && line.find("CLONE_THREAD") == std::string::npos
                    && line.find("resumed>") == std::string::npos;
            return static_cast<double>(count);
        };
        state.counters["forks_per_command"] = (forks(counted) - forks(1)) / (counted - 1);
    }
}

void zshHook(benchmark::State& state, const std::string& mode, int commands)
{
    shellHook(state, "zsh -f -i", HOOK_BENCH_ZSH_LOOP, HOOK_BENCH_ZSH_HOOK, mode, commands);
}

void zshTyped(benchmark::State& state, const std::string& mode, int commands)
{
    shellHook(state, "zsh -f", HOOK_BENCH_ZSH_TYPED, HOOK_BENCH_ZSH_HOOK, mode, commands);
}

void bashHook(benchmark::State& state, const std::string& mode, int commands)
{
    shellHook(state, "bash --norc -i", HOOK_BENCH_BASH_LOOP, HOOK_BENCH_BASH_HOOK, mode, commands);
}

void fishHook(benchmark::State& state, const std::string& mode, int commands)
{
    shellHook(state, "fish -N -i", HOOK_BENCH_FISH_LOOP, HOOK_BENCH_FISH_HOOK, mode, commands);
}

// Spawns `program` with the payload on stdin and waits, `iterations` times; median and 90th percentile.
void spawnEach(benchmark::State& state, const char* program)
{
    Scratch scratch;
    const std::string home = "HOME=" + scratch.dir.string();
    std::vector<char*> env = {const_cast<char*>(home.c_str()), nullptr};
    char* argv[] = {const_cast<char*>(program), nullptr};
    std::vector<double> us;
    for (auto _ : state) {
        int in[2];
        if (::pipe(in) != 0)
            break;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
        ::close(in[0]);
        // A program that does not read may close the pipe first; that is its business.
        ::signal(SIGPIPE, SIG_IGN);
        benchmark::DoNotOptimize(::write(in[1], payload.data(), payload.size()));
        ::close(in[1]);
        ::waitpid(pid, nullptr, 0);
        us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        posix_spawn_file_actions_destroy(&actions);
    }
    std::sort(us.begin(), us.end());
    if (!us.empty()) {
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p90_us"] = us[us.size() * 9 / 10];
    }
}

void HookProgram(benchmark::State& state)
{
    spawnEach(state, HOOK_BENCH_PROGRAM);
}

// The floor: starting a program that does nothing, the same way.
void SpawnTrue(benchmark::State& state)
{
    spawnEach(state, "/bin/true");
}

void HookMapping(benchmark::State& state)
{
    for (auto _ : state) {
        const auto event
            = ferrovel::ClaudeHook::eventFor(ferrovel::Payload::parse(payload, false), 1700000000000);
        benchmark::DoNotOptimize(ferrovel::EventLine::format(*event));
    }
}

} // namespace

BENCHMARK_CAPTURE(zshHook, ferrovel, std::string("ferrovel"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshHook, forks_date, std::string("date"), 2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshHook, empty_functions, std::string("empty"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshHook, no_hook, std::string("none"), 10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshTyped, ferrovel, std::string("ferrovel"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshTyped, forks_date, std::string("date"), 2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshTyped, empty_functions, std::string("empty"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(zshTyped, no_hook, std::string("none"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bashHook, ferrovel, std::string("ferrovel"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bashHook, forks_date, std::string("date"), 300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bashHook, no_hook, std::string("none"), 10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bashHook, simple_ferrovel, std::string("simple-ferrovel"), 100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(bashHook, simple_no_hook, std::string("simple-none"), 100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fishHook, ferrovel, std::string("ferrovel"), 3000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fishHook, forks_date, std::string("date"), 300)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fishHook, no_hook, std::string("none"), 3000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(HookProgram)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(SpawnTrue)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(HookMapping)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
