/*
 * Chooses the tray icon state by trying three rungs in turn, each one linear pass over the board
 * rows through pick, and returns at the first rung that selects any row. The platform text of the
 * chosen row is read as a decimal integer for the icon. accessibilityText then turns the kind and
 * that number into the spoken label.
 */
#include "core/MenuIconState.h"

#include "core/DecimalText.h"
#include "core/TrainStatus.h"

#include <utility>

namespace ferrovel {

namespace {

// The row with the best key among those selected; a later row replaces the pick only when strictly better.
template<typename Select, typename Better>
const BoardRow* pick(const std::vector<BoardRow>& rows, Select select, Better better)
{
    const BoardRow* best = nullptr;
    for (const BoardRow& row : rows) {
        // better must be strict: with equal keys the row found first stays, which is what gives
        // ties to board order.
        if (select(row) && (!best || better(row, *best)))
            best = &row;
    }
    return best;
}

} // namespace

MenuIconState MenuIconState::resolve(
    const std::vector<BoardRow>& rows, const std::set<std::string>& seenCancelled)
{
    auto newer = [](const BoardRow& a, const BoardRow& b) { return a.startedAt > b.startedAt; };

    // A row that has no waitingSince sorts after every row that has one, even one at the largest time.
    auto waitKey = [](const BoardRow& r) {
        // Example: rows waiting since 500 and 200 give {false,500} and {false,200}, so 200 wins; a
        // row without a time gives {true,0} and loses to both.
        return std::pair {!r.waitingSince.has_value(), r.waitingSince.value_or(0)};
    };
    if (const BoardRow* row = pick(
            rows, [&](const BoardRow& r) { return r.status == TrainStatus::ferrovel; },
            [&](const BoardRow& a, const BoardRow& b) { return waitKey(a) < waitKey(b); }))
        return needsYou(readDecimalInt64(row->platform));

    if (const BoardRow* row = pick(
            rows,
            [&](const BoardRow& r) {
                // A cancelled row already in seenCancelled is skipped, so once seen it no longer
                // decides the icon and a lower rung can take over.
                return r.status == TrainStatus::cancelled && !seenCancelled.contains(r.id);
            },
            newer))
        return cancelled(readDecimalInt64(row->platform));

    if (const BoardRow* row = pick(
            rows,
            [&](const BoardRow& r) {
                return r.status == TrainStatus::onTime || r.status == TrainStatus::boarding;
            },
            newer))
        return running(readDecimalInt64(row->platform));

    return idle();
}

std::string MenuIconState::accessibilityText() const
{
    const std::string n = platform ? std::to_string(*platform) + " " : std::string();
    switch (kind) {
    case Kind::running:
        return "Ferrovel, " + (platform ? "platform " + n : std::string()) + "running";
    case Kind::needsYou:
        // Without a platform the label still reads as a sentence, "Ferrovel, an agent needs you";
        // with platform 3 it is "Ferrovel, agent 3 needs you".
        return "Ferrovel, " + (platform ? "agent " + n : std::string("an agent ")) + "needs you";
    case Kind::cancelled:
        return "Ferrovel, " + (platform ? "platform " + n : std::string()) + "cancelled";
    case Kind::idle:
        break;
    }
    // Reached for idle, and for any kind value the switch does not list.
    return "Ferrovel, idle";
}

} // namespace ferrovel
