// ferrovel-agent-rows EVENTS: what the board and the tray icon show as an events file is read, for the
// real-agent tests. After every accepted line it prints one JSON line: the line's event, the calls it
// caused and every row with the icon's state, as the engine gives them to the app at that moment. The
// clock follows the events' own times, so the rows are those a user saw right then.

#include "core/Event.h"
#include "core/MenuIconState.h"
#include "core/Outcome.h"
#include "core/Silence.h"
#include "core/TrainEngine.h"

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

using namespace ferrovel;

namespace {

const char* outcomeText(Outcome outcome)
{
    switch (outcome) {
    case Outcome::departed:
        return "departed";
    case Outcome::cancelled:
        return "cancelled";
    case Outcome::wait:
        return "wait";
    }
    return "?";
}

const char* iconText(MenuIconState::Kind kind)
{
    switch (kind) {
    case MenuIconState::Kind::running:
        return "running";
    case MenuIconState::Kind::needsYou:
        return "needsYou";
    case MenuIconState::Kind::cancelled:
        return "cancelled";
    case MenuIconState::Kind::idle:
        return "idle";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ferrovel-agent-rows EVENTS\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "ferrovel-agent-rows: cannot read " << argv[1] << "\n";
        return 1;
    }
    TrainEngine engine;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const auto event = Event::parse(line);
        if (!event)
            continue;
        const Ms now = std::max(event->ts, engine.lastNow());
        nlohmann::json out;
        out["line"] = number;
        out["id"] = event->id;
        out["event"] = std::string(rawValue(event->event));
        out["calls"] = nlohmann::json::array();
        for (const auto& call : engine.apply(*event, now)) {
            nlohmann::json c = {{"id", call.trainID}, {"outcome", outcomeText(call.outcome)}};
            if (call.silence)
                c["silence"] = std::string(rawValue(*call.silence));
            out["calls"].push_back(c);
        }
        const auto rows = engine.rows(now);
        out["rows"] = nlohmann::json::array();
        for (const auto& row : rows) {
            nlohmann::json r = {{"id", row.id}, {"destination", row.destination}, {"sub", row.sub},
                {"platform", row.platform}, {"status", std::string(rawValue(row.status))}};
            if (row.title)
                r["title"] = *row.title;
            if (row.disambiguator)
                r["disambiguator"] = *row.disambiguator;
            out["rows"].push_back(r);
        }
        out["icon"] = iconText(MenuIconState::resolve(rows, {}).kind);
        std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    return 0;
}
