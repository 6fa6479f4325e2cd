/*
 * Copies the board rows, stably sorts them into three ranks (status ferrovel first, then cancelled
 * rows whose id is not in seenCancelled, then all others) and cuts the result to max rows.
 */
#include "card/CardOrder.h"

#include <algorithm>

namespace ferrovel {

std::vector<BoardRow> cardOrder(
    const std::vector<BoardRow>& rows, const std::set<std::string>& seenCancelled, std::size_t max)
{
    const auto rank = [&seenCancelled](const BoardRow& row) {
        if (row.status == TrainStatus::ferrovel)
            return 0;
        if (row.status == TrainStatus::cancelled && !seenCancelled.contains(row.id))
            return 1;
        return 2;
    };
    std::vector<BoardRow> out = rows;
    // A stable sort keeps board order within each rank.
    std::stable_sort(
        out.begin(), out.end(), [&rank](const BoardRow& a, const BoardRow& b) { return rank(a) < rank(b); });
    if (out.size() > max)
        out.resize(max);
    return out;
}

} // namespace ferrovel
