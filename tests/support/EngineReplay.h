#pragma once

#include "core/Event.h"
#include "core/LineSplitter.h"
#include "core/TrainEngine.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ferrovel::testing {

// The ids of the rows the board shows, found the plain way: every visible train sorted by departure and
// id; over the limit, finished trains leave first, oldest first, then the latest starters. The engine
// keeps orders instead, and must pick the same rows.
inline std::vector<std::string> plainRowIDs(const TrainEngine& engine)
{
    std::vector<const Train*> shown;
    for (const auto& [id, t] : engine.trains())
        if (t.visible)
            shown.push_back(&t);
    std::sort(shown.begin(), shown.end(), [](const Train* a, const Train* b) {
        return a->runStart != b->runStart ? a->runStart < b->runStart : a->id < b->id;
    });
    if (shown.size() > TrainEngine::maxRows) {
        std::size_t excess = shown.size() - TrainEngine::maxRows;
        std::erase_if(shown, [&excess](const Train* t) {
            if (excess == 0 || !isFinished(t->status))
                return false;
            --excess;
            return true;
        });
        shown.resize(shown.size() - excess);
    }
    std::vector<std::string> ids;
    for (const Train* t : shown)
        ids.push_back(t->id);
    return ids;
}

// The earliest deadline of any train, found by looking at each.
inline std::optional<Ms> plainDeadline(const TrainEngine& engine)
{
    std::optional<Ms> best;
    auto consider = [&best](Ms at) {
        if (!best || at < *best)
            best = at;
    };
    for (const auto& [id, t] : engine.trains()) {
        if ((!t.visible && !t.isAgent) || (t.visible && t.status == TrainStatus::boarding))
            consider(saturatingAdd(t.runStart, TrainEngine::boardingMs));
        if (t.finishedAt)
            consider(saturatingAdd(*t.finishedAt, TrainEngine::expiryMs));
        else
            consider(saturatingAdd(
                t.lastEvent, t.isAgent ? TrainEngine::staleAgentMs : TrainEngine::staleShellMs));
    }
    return best;
}

// The first broken engine invariant, or an empty text when all hold.
inline std::string engineInvariantBroken(const TrainEngine& engine, Ms now)
{
    std::set<int> held;
    std::set<int> running; // numbers shown by visible trains that have not finished
    for (const auto& [id, t] : engine.trains()) {
        if (id != t.id)
            return "train stored under another id: " + id;
        if (!t.visible && (t.holdsPlatform || t.platform))
            return "hidden train holds a platform: " + id;
        if (t.finishedAt.has_value() != isFinished(t.status))
            return "finishedAt does not match the status: " + id;
        if (t.waitingSince && t.status != TrainStatus::ferrovel)
            return "waitingSince while not waiting: " + id;
        if (t.runMs && *t.runMs < 0)
            return "negative run length: " + id;
        if (t.platform && (*t.platform < 1 || *t.platform > TrainEngine::maxPlatforms))
            return "platform out of range: " + id;
        if (t.holdsPlatform && t.platform && !held.insert(*t.platform).second)
            return "two trains hold platform " + std::to_string(*t.platform);
        if (t.visible && !isFinished(t.status) && t.platform && !running.insert(*t.platform).second)
            return "two running trains show platform " + std::to_string(*t.platform);
        if (t.visible && !isFinished(t.status) && t.platform && !t.holdsPlatform)
            return "a running train shows a platform it does not hold: " + id;
    }
    const std::vector<BoardRow> rows = engine.rows(now);
    if (rows.size() > TrainEngine::maxRows)
        return "more rows than the board has";
    std::vector<std::string> rowIDs;
    for (const BoardRow& row : rows)
        rowIDs.push_back(row.id);
    if (rowIDs != plainRowIDs(engine))
        return "rows differ from the plain choice";
    if (engine.nextDeadline(now) != plainDeadline(engine))
        return "the deadline differs from the earliest of the trains'";
    if (engine.nextDeadline(now).has_value() != !engine.trains().empty())
        return "a deadline without trains, or trains without one";
    return {};
}

// Feeds bytes through the splitter (in chunks whose size the first byte picks), the parser and the
// engine, stepping the clock to each event's time and to the engine's deadlines, and checks the
// invariants after every step. Returns the first violation, or an empty text.
inline std::string replayIntoEngine(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    const std::size_t chunk = 1 + static_cast<unsigned char>(bytes[0]) % 97;
    LineSplitter splitter;
    TrainEngine engine;
    Ms now = 1'700'000'000'000;
    for (std::size_t pos = 0; pos < bytes.size(); pos += chunk) {
        for (const std::string& line : splitter.push(bytes.substr(pos, chunk))) {
            const auto event = Event::parse(line);
            if (!event)
                continue;
            // The caller's clock mostly follows the events, but the low bits of the exit status (when there
            // is one) let it run ahead of or behind them.
            now = event->exit ? saturatingAdd(event->ts, *event->exit % 1'000'000) : event->ts;
            engine.departedSpeakMs
                = event->v == 1 && event->title ? 60'000 : TrainEngine::defaultDepartedSpeakMs;
            engine.apply(*event, now);
            if (auto broken = engineInvariantBroken(engine, now); !broken.empty())
                return "after apply: " + broken;
            Ms previousStart = std::numeric_limits<Ms>::min();
            for (const auto& row : engine.rows(now)) {
                const auto it = engine.trains().find(row.id);
                if (it == engine.trains().end() || !it->second.visible)
                    return "a row without a visible train: " + row.id;
                if (row.startedAt < previousStart)
                    return "rows out of order at " + row.id;
                previousStart = row.startedAt;
            }
            if (const auto due = engine.nextDeadline(now)) {
                engine.tick(*due);
                if (auto broken = engineInvariantBroken(engine, *due); !broken.empty())
                    return "after tick: " + broken;
            }
        }
    }
    return {};
}

} // namespace ferrovel::testing
