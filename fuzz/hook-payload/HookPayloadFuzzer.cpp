#include "ClaudeHook.h"
#include "ClaudeSettings.h"
#include "EventLine.h"
#include "Payload.h"
#include "ZshRc.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace ferrovel;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

// libFuzzer's own default of 4 KB never reaches what the hook must survive (deep nesting, a payload at
// its 4 MB read limit): unless the command line says otherwise, inputs go up to 8 MB.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args;
    static std::string maxLen = "-max_len=8388608";
    for (int i = 1; i < *argc; ++i)
        if (std::string_view((*argv)[i]).starts_with("-max_len="))
            return 0;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, maxLen.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0: {
        // Any payload gives at most one line, and that line is one the app accepts.
        const auto event = ClaudeHook::eventFor(Payload::parse(text, data[0] & 0x80), 1700000000000);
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
