/*
 * Reads the settings text strictly, hands the parsed document to `change` and writes the result
 * back as JSON indented by two spaces with a final newline; `events` is copied into every result,
 * including those that fail.
 */
#include "SettingsEdit.h"

namespace ferrovel::SettingsEdit {

AgentAdapter::Edit apply(
    const std::optional<std::string>& current, bool installing, const Change& change, std::size_t events)
{
    AgentAdapter::Edit out;
    out.events = events;
    // Uninstalling when there is no file leaves nothing to edit: the result has no contents and no
    // change.
    if (!current && !installing)
        return out;
    ClaudeSettings::Document doc = ClaudeSettings::Document::object();
    if (current) {
        auto parsed = ClaudeSettings::parse(*current, out.error);
        // On a parse failure, parse() has already put its reason into out.error, and no contents
        // are returned.
        if (!parsed)
            return out;
        doc = std::move(*parsed);
    }
    auto changed = change(std::move(doc));
    if (!changed.settings) {
        out.error = changed.error;
        return out;
    }
    out.changed = changed.changed;
    if (!installing && changed.settings->empty())
        return out; // contents absent: the file goes
    out.contents = changed.settings->dump(2) + "\n";
    return out;
}

} // namespace ferrovel::SettingsEdit
