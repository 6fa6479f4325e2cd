#include "core/Event.h"

#include <algorithm>
#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace ferrovel {

namespace {

using nlohmann::json;

// The keys of a line, in the order of the Event's fields.
enum Field {
    fV,
    fTs,
    fSrc,
    fId,
    fEvent,
    fKind,
    fLabel,
    fFolder,
    fCmd,
    fExit,
    fNote,
    fTitle,
    fCause,
    fieldCount
};

constexpr std::array<std::string_view, fieldCount> keys {
    "v", "ts", "src", "id", "event", "kind", "label", "folder", "cmd", "exit", "note", "title", "cause"};

// What a key held. A later occurrence of a key replaces an earlier one, as a JSON object would.
struct Slot
{
    enum Kind { missing, null, integer, text, other } kind = missing;
    std::int64_t number = 0;
    std::string string;
};

// Reads the top level of one JSON object straight into slots, without building a document: only the
// thirteen known keys are kept, anything nested below them is skipped.
class LineReader final : public nlohmann::json_sax<json>
{
public:
    std::array<Slot, fieldCount> slots;

    bool null() override { return set(Slot::null); }
    bool boolean(bool) override { return set(Slot::other); }
    bool number_integer(number_integer_t value) override
    {
        if (TermSlot* t = termTarget()) {
            t->kind = Slot::integer;
            t->number = value;
        }
        if (Slot* s = target()) {
            s->kind = Slot::integer;
            s->number = value;
        }
        return true;
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        // Past the signed range a number has no exact 64-bit value.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return set(Slot::other);
        return number_integer(static_cast<std::int64_t>(value));
    }
    // 1.0 or 1e3 are floats, never integers.
    bool number_float(number_float_t, const string_t&) override { return set(Slot::other); }
    bool string(string_t& value) override
    {
        if (TermSlot* t = termTarget()) {
            if (value.size() <= TerminalInfo::maxText) {
                t->kind = Slot::text;
                t->string = std::move(value);
            } else {
                t->kind = Slot::other;
            }
            return true;
        }
        if (Slot* s = target()) {
            s->kind = Slot::text;
            s->string = std::move(value);
        }
        return true;
    }
    bool binary(binary_t&) override { return set(Slot::other); }
    bool start_object(std::size_t) override
    {
        if (depth_ == 1 && current_ == termKey) {
            // A new "term" replaces an earlier one, as a repeated key does.
            term = {};
            inTerm_ = true;
        }
        return open();
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override
    {
        // The line itself must be an object.
        return depth_ > 0 && open();
    }
    bool end_array() override { return close(); }
    bool key(string_t& name) override
    {
        if (depth_ == 1) {
            current_ = name == "term" ? termKey : std::size_t {fieldCount};
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i] == name) {
                    current_ = i;
                    break;
                }
            }
            if (current_ == termKey)
                term = {}; // until an object shows up, a "term" of another type counts as none
        } else if (depth_ == 2 && inTerm_) {
            termCurrent_ = termKeys.size();
            for (std::size_t i = 0; i < termKeys.size(); ++i) {
                if (termKeys[i] == name) {
                    termCurrent_ = i;
                    break;
                }
            }
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

    bool sawObject() const { return sawObject_; }

    // The "term" object's known keys, each read like a top-level field; unknown keys inside it are skipped.
    static constexpr std::array<std::string_view, 5> termKeys {"pid", "window", "tmux", "pane", "program"};
    using TermSlot = Slot;
    struct Term
    {
        std::array<TermSlot, termKeys.size()> slots;
        bool nested = false; // a known key holding an object or array: the whole object is refused
        bool seen = false;
    };
    Term term;

private:
    static constexpr std::size_t termKey = fieldCount + 1;

    TermSlot* termTarget()
    {
        if (!(inTerm_ && depth_ == 2 && termCurrent_ < termKeys.size()))
            return nullptr;
        return &term.slots[termCurrent_];
    }
    // The slot a value at the current position goes to: a known key directly inside the line's object.
    // (A scalar at the top level goes nowhere, and the missing object then rejects the line.)
    Slot* target() { return depth_ == 1 && current_ < fieldCount ? &slots[current_] : nullptr; }
    bool set(Slot::Kind kind)
    {
        if (TermSlot* t = termTarget())
            t->kind = kind;
        if (Slot* s = target())
            s->kind = kind;
        return true;
    }
    bool open()
    {
        if (depth_ == 0)
            sawObject_ = true;
        else if (Slot* s = target())
            s->kind = Slot::other; // an object or array where a known key wants a scalar
        else if (termTarget())
            term.nested = true;
        ++depth_;
        return true;
    }
    bool close()
    {
        --depth_;
        if (inTerm_ && depth_ == 1) {
            inTerm_ = false;
            term.seen = true;
        }
        return true;
    }

    int depth_ = 0;
    bool inTerm_ = false;
    std::size_t termCurrent_ = termKeys.size();
    std::size_t current_ = fieldCount;
    bool sawObject_ = false;
};

struct Decoder
{
    std::array<Slot, fieldCount>& slots;
    bool ok = true;

    std::int64_t requiredInteger(Field f)
    {
        if (slots[f].kind != Slot::integer)
            ok = false;
        return slots[f].number;
    }
    std::string requiredString(Field f)
    {
        if (slots[f].kind != Slot::text)
            ok = false;
        return std::move(slots[f].string);
    }
    std::optional<std::int64_t> optionalInteger(Field f)
    {
        switch (slots[f].kind) {
        case Slot::missing:
        case Slot::null:
            return std::nullopt;
        case Slot::integer:
            return slots[f].number;
        default:
            ok = false;
            return std::nullopt;
        }
    }
    std::optional<std::string> optionalString(Field f)
    {
        switch (slots[f].kind) {
        case Slot::missing:
        case Slot::null:
            return std::nullopt;
        case Slot::text:
            return std::move(slots[f].string);
        default:
            ok = false;
            return std::nullopt;
        }
    }
};

// The "term" object as a TerminalInfo, or nothing when any known key has the wrong type or lies out of
// bounds: a half-believed place is worse than none.
std::optional<TerminalInfo> decodeTerm(LineReader::Term& term)
{
    if (!term.seen || term.nested)
        return std::nullopt;
    bool ok = true;
    auto integer = [&](std::size_t i, std::int64_t max) -> std::optional<std::int64_t> {
        const Slot& s = term.slots[i];
        if (s.kind == Slot::missing || s.kind == Slot::null)
            return std::nullopt;
        if (s.kind != Slot::integer || s.number < 1 || s.number > max)
            ok = false;
        return s.number;
    };
    auto text = [&](std::size_t i) -> std::optional<std::string> {
        Slot& s = term.slots[i];
        if (s.kind == Slot::missing || s.kind == Slot::null)
            return std::nullopt;
        if (s.kind != Slot::text || s.string.empty())
            ok = false;
        return std::move(s.string);
    };
    TerminalInfo info;
    info.pid = integer(0, TerminalInfo::maxPid);
    info.window = integer(1, TerminalInfo::maxWindow);
    info.tmux = text(2);
    info.pane = text(3);
    info.program = text(4);
    if (info.pane) {
        const std::string& p = *info.pane;
        ok = ok && p.size() >= 2 && p.size() <= 12 && p[0] == '%'
            && p.find_first_not_of("0123456789", 1) == std::string::npos;
    }
    if (!ok || info.isEmpty())
        return std::nullopt;
    return info;
}

} // namespace

std::optional<Event> Event::parse(std::string_view line)
{
    LineReader reader;
    // Strict: exactly one JSON value, whitespace around it allowed; errors come back as false, not thrown.
    if (!json::sax_parse(line.begin(), line.end(), &reader, json::input_format_t::json, true)
        || !reader.sawObject())
        return std::nullopt;

    Decoder d {reader.slots};
    Event e;
    e.v = d.requiredInteger(fV);
    e.ts = d.requiredInteger(fTs);
    e.src = d.requiredString(fSrc);
    e.id = d.requiredString(fId);
    const std::string name = d.requiredString(fEvent);
    e.kind = d.optionalString(fKind);
    e.label = d.optionalString(fLabel);
    e.folder = d.optionalString(fFolder);
    e.cmd = d.optionalString(fCmd);
    e.exit = d.optionalInteger(fExit);
    e.note = d.optionalString(fNote);
    e.title = d.optionalString(fTitle);
    e.cause = d.optionalString(fCause);
    if (!d.ok)
        return std::nullopt;

    const auto parsedName = eventNameFromRaw(name);
    if (!parsedName || e.v != 1)
        return std::nullopt;
    e.event = *parsedName;
    e.term = decodeTerm(reader.term);
    return e;
}

Ms Event::trustedTime(Ms ts, Ms now, Ms upMs)
{
    const Ms bootedAt = saturatingSub(now, saturatingAdd(std::max<Ms>(upMs, 0), clockSlackMs));
    if (ts < bootedAt || ts > saturatingAdd(now, clockSlackMs))
        return now;
    return ts;
}

} // namespace ferrovel
