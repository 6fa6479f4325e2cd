/*
 * Benchmarks the event intake: parsing single lines, applying a generated stream to a TrainEngine,
 * building the board's rows from a filled engine, and reading a whole file through LineSplitter,
 * Event::parse and TrainEngine::apply. Inputs are built before the timed loop where possible. Each
 * timed pass that applies events starts on a fresh TrainEngine, so the figures measure a replay
 * from empty. Events are applied at their own timestamps, so results do not depend on the wall
 * clock.
 */
#include "EventStream.h"
#include "core/Event.h"
#include "core/LineSplitter.h"
#include "core/TrainEngine.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ferrovel;

namespace {

// A short shell start line; agentLine adds kind, note and title, so the two parse benchmarks
// compare a lean line and a fuller one.
const std::string shellLine
    = R"({"v":1,"ts":1700000000123,"src":"shell","id":"z-4821-1700000000123",)"
      R"("event":"start","cmd":"cargo test --workspace","folder":"/home/user/src/ferrovel"})";
const std::string agentLine
    = R"({"v":1,"ts":1700000000123,"src":"claude","kind":"agent","id":"6f1c2a9e-3b7d-4a7b-9d2e-8c3b5f0e1a2d",)"
      R"("event":"wait","folder":"/home/user/src/ferrovel","note":"Claude needs your permission to use Bash",)"
      R"("title":"Refactor the event intake"})";

// Bytes processed is iterations times the line's length, so the report shows parse throughput per
// byte.
void parseLine(benchmark::State& state, const std::string& line)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Event::parse(line));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}

void BM_ParseShellLine(benchmark::State& state)
{
    parseLine(state, shellLine);
}
BENCHMARK(BM_ParseShellLine);

void BM_ParseAgentLine(benchmark::State& state)
{
    parseLine(state, agentLine);
}
BENCHMARK(BM_ParseAgentLine);

void BM_ApplyMixedStream(benchmark::State& state)
{
    std::vector<Event> events;
    // Parsed once, outside the timed loop; the dereference relies on every generated line parsing.
    for (const auto& line : bench::eventStream(static_cast<std::size_t>(state.range(0))))
        events.push_back(*Event::parse(line));
    for (auto _ : state) {
        // A fresh engine each pass replays the same stream from empty, not on top of the last
        // pass's trains.
        TrainEngine engine;
        for (const Event& e : events)
            benchmark::DoNotOptimize(engine.apply(e, e.ts));
        benchmark::DoNotOptimize(engine.trains().size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * events.size()));
}
BENCHMARK(BM_ApplyMixedStream)->Arg(1'000)->Arg(10'000);

// 200 trains on the board's books: the given number visible, a third of them finished, agents sharing a
// few destinations so rows need telling apart; the board shows twelve.
void BM_Rows(benchmark::State& state)
{
    const int visible = static_cast<int>(state.range(0));
    TrainEngine engine;
    const Ms t0 = 1'700'000'000'000;
    for (int i = 0; i < 200; ++i) {
        Event e;
        e.ts = t0 + i * 1'000;
        e.id = "train-" + std::to_string(i);
        e.event = Event::Name::start;
        e.folder = "/home/user/src/project-" + std::to_string(i % 5);
        const bool agent = i % 4 == 0;
        // The last `visible` indices are shown: with 12, i runs from 188 to 199, of which 188, 192
        // and 196 are agents that also resume, and 189, 192, 195 and 198 stop.
        const bool shown = i >= 200 - visible;
        // Shown non-agents come from "ci", hidden ones from "shell".
        e.src = agent ? "claude" : shown ? "ci" : "shell";
        e.cmd = "make -j8 target-" + std::to_string(i);
        engine.apply(e, e.ts);
        if (agent && shown) {
            e.event = Event::Name::resume;
            engine.apply(e, e.ts);
        }
        if (shown && i % 3 == 0) {
            e.event = Event::Name::stop;
            // A stop comes 150 s after its start, with exit 0 or 1 by parity.
            e.ts += 150'000;
            e.exit = i % 2;
            engine.apply(e, e.ts);
        }
    }
    // 400 s after the first start, later than every start and every stop (the last stop is at t0 +
    // 348,000).
    const Ms now = t0 + 400'000;
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.rows(now));
    // Counted once, outside the timed loop, so it adds nothing to the timing.
    state.counters["rows"] = static_cast<double>(engine.rows(now).size());
}
BENCHMARK(BM_Rows)->Arg(12)->Arg(200);

// A whole events file of about 1 MB, read from disk in 64 KiB chunks as the watcher reads, split, parsed
// and applied. The figure that matters is lines per second.
void BM_Ingest1MB(benchmark::State& state)
{
    // The process id keeps concurrent runs from sharing one file.
    const auto path
        = std::filesystem::temp_directory_path() / ("ferrovel-bench-" + std::to_string(getpid()) + ".ndjson");
    std::size_t lines = 0;
    std::size_t fileBytes = 0;
    {
        std::ofstream out(path, std::ios::binary);
        std::size_t bytes = 0;
        for (const auto& line : bench::eventStream(20'000)) {
            // Stops before the line that would take the file past 1,000,000 bytes, newline
            // included, so lines and fileBytes describe exactly what was written.
            if (bytes + line.size() + 1 > 1'000'000)
                break;
            out << line << '\n';
            bytes += line.size() + 1;
            ++lines;
        }
        fileBytes = bytes;
    }
    std::vector<char> chunk(64 * 1024);
    std::size_t accepted = 0;
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        LineSplitter splitter;
        TrainEngine engine;
        // Reset each pass, so the check after the loop reflects the last full pass.
        accepted = 0;
        for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0;) {
            for (const auto& line : splitter.push(std::string_view(chunk.data(), n))) {
                if (const auto event = Event::parse(line)) {
                    engine.apply(*event, event->ts);
                    ++accepted;
                }
            }
        }
        std::fclose(f);
        benchmark::DoNotOptimize(engine.trains().size());
    }
    std::filesystem::remove(path);
    // Fewer accepted than written means lines were lost or rejected while splitting or parsing.
    if (accepted != lines)
        state.SkipWithError("not every line was accepted");
    state.counters["lines"] = static_cast<double>(lines);
    // An iteration-invariant rate multiplies lines by the iterations and divides by the elapsed
    // time, giving lines per second.
    state.counters["lines/s"]
        = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fileBytes));
}
BENCHMARK(BM_Ingest1MB)->Unit(benchmark::kMillisecond);

} // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
