#pragma once

#include "BerlinZone.h"
#include "core/Event.h"
#include "core/TrainEngine.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace ferrovel {

// Readable failure messages for the records tests compare whole.
inline void PrintTo(const BoardRow& r, std::ostream* os)
{
    *os << "{" << r.id << " | " << r.time << " | " << r.destination << " | " << r.title.value_or("-") << " | "
        << r.sub << " | " << r.platform << " | " << rawValue(r.status) << " | " << r.startedAt << " | "
        << (r.waitingSince ? std::to_string(*r.waitingSince) : "-") << " | " << r.disambiguator.value_or("-")
        << "}";
}

inline void PrintTo(const Candidate& c, std::ostream* os)
{
    *os << "{" << c.trainID << " outcome " << static_cast<int>(c.outcome) << " platform "
        << (c.platform ? std::to_string(*c.platform) : "-") << " " << rawValue(c.commandKind)
        << (c.isAgent ? " agent" : "") << (c.silence ? " " + std::string(rawValue(*c.silence)) : "") << "}";
}

} // namespace ferrovel

namespace ferrovel::testing {

// Builds events the way the hooks write them, with a few helpers for the fields tests vary.
struct Ev
{
    Event e;

    Ev(Event::Name name, std::string id, Ms ts, std::string src = "shell")
    {
        e.event = name;
        e.id = std::move(id);
        e.ts = ts;
        e.src = std::move(src);
    }
    Ev& cmd(std::string c)
    {
        e.cmd = std::move(c);
        return *this;
    }
    Ev& exit(std::int64_t code)
    {
        e.exit = code;
        return *this;
    }
    Ev& note(std::string n)
    {
        e.note = std::move(n);
        return *this;
    }
    Ev& cause(std::string c)
    {
        e.cause = std::move(c);
        return *this;
    }
    Ev& kind(std::string k)
    {
        e.kind = std::move(k);
        return *this;
    }
    Ev& label(std::string l)
    {
        e.label = std::move(l);
        return *this;
    }
    Ev& folder(std::string f)
    {
        e.folder = std::move(f);
        return *this;
    }
    Ev& title(std::string t)
    {
        e.title = std::move(t);
        return *this;
    }
    Ev& term(TerminalInfo t)
    {
        e.term = std::move(t);
        return *this;
    }
    operator const Event&() const { return e; }
};

inline constexpr Ms t0 = 1'700'000'000'000; // 2023-11-14 23:13:20 in Berlin

class EngineTest : public ::testing::Test
{
protected:
    EngineTest() { engine.utcOffset = berlinOffsetSeconds; }

    TrainEngine engine;

    // Applies an event at its own time, as a hook writing in real time would be seen.
    std::vector<Candidate> at(const Ev& ev) { return engine.apply(ev, ev.e.ts); }
    const Train* train(const std::string& id) const
    {
        auto it = engine.trains().find(id);
        return it == engine.trains().end() ? nullptr : &it->second;
    }
    // A visible agent session: hidden start, then the user's prompt shows it.
    void agentRunning(const std::string& id, Ms ts)
    {
        at(Ev(Event::Name::start, id, ts, "claude").folder("/home/u/proj"));
        at(Ev(Event::Name::resume, id, ts, "claude"));
    }
};

} // namespace ferrovel::testing
