#pragma once

#include "core/TerminalInfo.h"
#include "core/Time.h"
#include "core/TrainStatus.h"

#include <optional>
#include <string>

namespace ferrovel {

// One row of the departure board, as the board, the card and the tray icon show it.
struct BoardRow
{
    std::string id;
    std::string time;
    std::string destination;
    std::optional<std::string> title;
    std::string sub;
    std::string platform;
    TrainStatus status = TrainStatus::onTime;
    Ms startedAt = 0;
    std::optional<Ms> waitingSince;
    std::optional<std::string> disambiguator;
    // The command line the train runs, when it has one (agent sessions usually have none).
    std::optional<std::string> command;
    // Where the train runs, for bringing its terminal to the front.
    std::optional<TerminalInfo> term;

    bool operator==(const BoardRow&) const = default;
};

} // namespace ferrovel
