#pragma once

#include "core/TerminalInfo.h"
#include "core/Time.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ferrovel {

// One accepted line of the events file.
struct Event
{
    enum class Name { start, wait, resume, stop, end, activity };

    std::int64_t v = 1;
    Ms ts = 0;
    std::string src;
    std::string id;
    Name event = Name::start;
    std::optional<std::string> kind;
    std::optional<std::string> label;
    std::optional<std::string> folder;
    std::optional<std::string> cmd;
    std::optional<std::int64_t> exit;
    std::optional<std::string> note;
    std::optional<std::string> title;
    std::optional<std::string> cause;
    // Where the train runs; a malformed or out-of-bounds "term" object is left out, the line kept.
    std::optional<TerminalInfo> term;

    // The bytes of one line, without its newline; nothing when the line is not an acceptable event.
    static std::optional<Event> parse(std::string_view line);

    // The time to apply the event at: its own, unless that cannot be right against the reader's clock,
    // which runs on the same machine: before the machine started (now less its time up) or later than
    // now. Then the time it is read is the closest the reader knows. A minute either way is allowed for
    // the wall clock being set while a line waits to be read.
    static Ms trustedTime(Ms ts, Ms now, Ms upMs);
    static constexpr Ms clockSlackMs = 60'000;

    bool operator==(const Event&) const = default;
};

std::string_view rawValue(Event::Name name);
std::optional<Event::Name> eventNameFromRaw(std::string_view raw);

} // namespace ferrovel
