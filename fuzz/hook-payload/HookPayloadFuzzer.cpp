#include "AgentHook.h"
#include "ClaudeSettings.h"
#include "EventLine.h"
#include "Payload.h"
#include "ZshRc.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace ferrovel;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        // Any payload gives at most one line, and that line is one the app accepts.
        const auto event = AgentHook::eventFor(Payload::parse(text, data[0] & 0x80), 1700000000000);
        if (event) {
            const std::string line = EventLine::format(*event);
            check(line.size() < EventLine::maxLineBytes && line.find('\n') == line.size() - 1);
            const auto back = Event::parse(std::string_view(line).substr(0, line.size() - 1));
            check(back && back->event == event->event && back->src == "claude");
        }
        break;
    }
    case 1: {
        std::string error;
        if (auto doc = ClaudeSettings::parse(text, error)) {
            const auto merged = ClaudeSettings::install(
                *doc, "'/x/ferrovel-hook'", ClaudeSettings::eventsFor(std::nullopt));
            if (merged.settings) {
                const auto removed = ClaudeSettings::uninstall(*merged.settings);
                check(removed.settings.has_value());
            }
        }
        break;
    }
    case 2: {
        // Adding the block and taking it out gives the file back, unless it held markers already.
        const std::string rc(text);
        if (rc.find("# >>> ferrovel") != std::string::npos || rc.find("# <<< ferrovel") != std::string::npos)
            break;
        const auto added = ZshRc::withBlock(rc, "/h/.ferrovel/ferrovel.zsh");
        check(added.error.empty() && added.contents);
        check(ZshRc::withoutBlock(added.contents).contents == rc);
        break;
    }
    }
    return 0;
}
