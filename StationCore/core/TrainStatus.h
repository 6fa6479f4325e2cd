#pragma once

#include <optional>
#include <string_view>

namespace ferrovel {

// A train's status; the raw value is the text of the board's status column.
enum class TrainStatus { boarding, onTime, ferrovel, departed, cancelled, stopped };

std::string_view rawValue(TrainStatus status);
std::optional<TrainStatus> trainStatusFromRaw(std::string_view raw);

constexpr bool isFinished(TrainStatus status)
{
    return status == TrainStatus::departed || status == TrainStatus::cancelled
        || status == TrainStatus::stopped;
}

} // namespace ferrovel
