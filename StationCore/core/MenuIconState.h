#pragma once

#include "core/BoardRow.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ferrovel {

// What the tray icon shows: the most urgent thing on the board. The platform is that of the one row that
// decided the state (never a count), absent when the row's platform text is not a number.
struct MenuIconState
{
    enum class Kind { running, needsYou, cancelled, idle };

    Kind kind = Kind::idle;
    std::optional<std::int64_t> platform;

    static MenuIconState running(std::optional<std::int64_t> platform) { return {Kind::running, platform}; }
    static MenuIconState needsYou(std::optional<std::int64_t> platform) { return {Kind::needsYou, platform}; }
    static MenuIconState cancelled(std::optional<std::int64_t> platform)
    {
        return {Kind::cancelled, platform};
    }
    static MenuIconState idle() { return {}; }

    // The first rung that selects a row decides: the agent waiting longest, then the newest cancelled
    // row not yet seen, then the newest running row, else idle. Ties go to the earlier row in board order.
    static MenuIconState resolve(
        const std::vector<BoardRow>& rows, const std::set<std::string>& seenCancelled);

    // The screen reader's label for the icon.
    std::string accessibilityText() const;

    bool operator==(const MenuIconState&) const = default;
};

} // namespace ferrovel
