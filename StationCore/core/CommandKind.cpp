/*
 * Sorts a command line into build, test or plain command by looking for fixed words anywhere in
 * its lowercased text.
 */
#include "core/CommandKind.h"

#include <array>

namespace ferrovel {

namespace {

constexpr std::array<std::string_view, 4> testWords {"test", "jest", "vitest", "pytest"};
constexpr std::array<std::string_view, 5> buildWords {"build", "make", "cargo", "xcodebuild", "tsc"};

template<std::size_t N>
bool mentionsAny(const std::string& text, const std::array<std::string_view, N>& words)
{
    for (std::string_view word : words) {
        if (text.find(word) != std::string::npos)
            return true;
    }
    return false;
}

} // namespace

CommandKind inferCommandKind(const std::optional<std::string>& cmd)
{
    // The words are ASCII, so lower-casing ASCII letters is all the matching needs.
    std::string line = cmd.value_or(std::string {});
    for (char& c : line) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Test words are checked first, so "cargo test" is a test although "cargo" is a build word. An
    // absent command becomes an empty line and falls through to command.
    if (mentionsAny(line, testWords))
        return CommandKind::test;
    if (mentionsAny(line, buildWords))
        return CommandKind::build;
    return CommandKind::command;
}

} // namespace ferrovel
