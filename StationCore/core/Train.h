#pragma once

#include "core/CommandKind.h"
#include "core/TerminalInfo.h"
#include "core/Time.h"
#include "core/TrainStatus.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ferrovel {

// One command run or agent session. Only the engine creates and changes trains.
struct Train
{
    std::string id;
    std::string src;
    bool isAgent = false;
    CommandKind commandKind = CommandKind::command;
    std::string label;
    std::optional<std::string> cmd;
    std::optional<std::string> note;
    std::optional<std::string> title;
    std::optional<std::string> activity;
    std::optional<Ms> waitingSince;
    bool background = false;
    bool departedSpoken = false;
    std::optional<Ms> lastAskAt;
    std::optional<std::int64_t> exitCode;
    std::optional<Ms> runMs;
    Ms lastEvent = 0;
    std::optional<int> platform;
    bool holdsPlatform = false;
    Ms runStart = 0;
    TrainStatus status = TrainStatus::boarding;
    bool visible = false;
    std::optional<Ms> finishedAt;
    // The latest place a hook reported for this train.
    std::optional<TerminalInfo> term;

    bool operator==(const Train&) const = default;
};

} // namespace ferrovel
