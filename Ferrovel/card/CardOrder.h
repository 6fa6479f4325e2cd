#pragma once

#include "core/BoardRow.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace ferrovel {

// Which rows the card lists, and in what order: the card has room for a few rows only, so what needs the
// user comes first, whatever its place on the board. Agents waiting for the user first, then cancellations
// the user has not seen, then the rest; each group keeps board order. At most max rows.
std::vector<BoardRow> cardOrder(
    const std::vector<BoardRow>& rows, const std::set<std::string>& seenCancelled, std::size_t max);

} // namespace ferrovel
