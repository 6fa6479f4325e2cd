/*
 * Tests Setup. It reads the JSON setup record into SetupInfo and judges it as ok, outdated or
 * missing against a required version. It also lists the agents the setup found and tells whether
 * an app path must be moved. Finally it covers single-quoting for shells and building the install
 * and uninstall commands. Every case checks state and decode together, so the two cannot disagree.
 */
#include "core/Setup.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

TEST(Setup, VerdictOnTheSetupFile)
{
    // The fields are version, claude, zsh and at; the three trailing braces leave bash, fish and
    // the last field empty.
    const SetupInfo v2 {2, true, false, 1'700'000'000'000, {}, {}, {}};
    // Versions 1 and -1 come out outdated while 2 and 3 are ok. The result is missing when the
    // bytes are absent, empty, not a JSON object, cut short or followed by text, or hold invalid
    // UTF-8 anywhere. It is also missing when setupVersion, claude, zsh or at is absent, of the
    // wrong type, a float, or outside int64. bash and fish are optional, and a non-boolean value
    // counts as absent.
    const struct
    {
        const char* name;
        std::optional<std::string_view> bytes;
        SetupState expected;
    } cases[] = {
        {"current", R"({"setupVersion":2,"claude":true,"zsh":false,"at":1700000000000})", SetupState::ok(v2)},
        {"older", R"({"setupVersion":1,"claude":true,"zsh":false,"at":1700000000000})",
            SetupState::outdated({1, true, false, 1'700'000'000'000, {}, {}, {}})},
        {"newer", R"({"setupVersion":3,"claude":false,"zsh":true,"at":5})",
            SetupState::ok({3, false, true, 5, {}, {}, {}})},
        {"extra keys and another order",
            R"({"at":1700000000000,"note":{"x":[1,2]},"zsh":false,"setupVersion":2,"claude":true})",
            SetupState::ok(v2)},
        {"negative numbers", R"({"setupVersion":-1,"claude":true,"zsh":true,"at":-5})",
            SetupState::outdated({-1, true, true, -5, {}, {}, {}})},
        {"64-bit limits",
            R"({"setupVersion":9223372036854775807,"claude":true,"zsh":true,"at":-9223372036854775808})",
            SetupState::ok({INT64_MAX, true, true, INT64_MIN, {}, {}, {}})},
        {"bash installed", R"({"setupVersion":2,"claude":true,"zsh":false,"bash":true,"at":5})",
            SetupState::ok({2, true, false, 5, true, {}, {}})},
        {"bash not installed", R"({"setupVersion":2,"claude":true,"zsh":true,"bash":false,"at":5})",
            SetupState::ok({2, true, true, 5, false, {}, {}})},
        // bash is optional: a value that is no boolean is as good as none and spoils nothing else.
        {"bash as a string", R"({"setupVersion":2,"claude":true,"zsh":false,"bash":"yes","at":5})",
            SetupState::ok({2, true, false, 5, std::nullopt, {}, {}})},
        {"bash null", R"({"setupVersion":2,"claude":true,"zsh":false,"bash":null,"at":5})",
            SetupState::ok({2, true, false, 5, std::nullopt, {}, {}})},
        // fish, later still, the same way.
        {"fish installed", R"({"setupVersion":2,"claude":true,"zsh":false,"bash":false,"fish":true,"at":5})",
            SetupState::ok({2, true, false, 5, false, true, {}})},
        {"fish as a number", R"({"setupVersion":2,"claude":true,"zsh":true,"bash":true,"fish":1,"at":5})",
            SetupState::ok({2, true, true, 5, true, std::nullopt, {}})},
        {"no file", std::nullopt, SetupState::missing()},
        {"empty file", "", SetupState::missing()},
        {"empty array", "[]", SetupState::missing()},
        {"empty object", "{}", SetupState::missing()},
        {"not JSON", "setupVersion=2", SetupState::missing()},
        {"cut short", R"({"setupVersion":2,"claude":true,"zsh":false,"at":17)", SetupState::missing()},
        {"no at", R"({"setupVersion":2,"claude":true,"zsh":false})", SetupState::missing()},
        {"claude as a number", R"({"setupVersion":2,"claude":1,"zsh":false,"at":1})", SetupState::missing()},
        {"zsh as a string", R"({"setupVersion":2,"claude":true,"zsh":"false","at":1})",
            SetupState::missing()},
        {"version as a float", R"({"setupVersion":2.0,"claude":true,"zsh":false,"at":1})",
            SetupState::missing()},
        {"version as a string", R"({"setupVersion":"2","claude":true,"zsh":false,"at":1})",
            SetupState::missing()},
        {"at null", R"({"setupVersion":2,"claude":true,"zsh":false,"at":null})", SetupState::missing()},
        {"at beyond 64 bits", R"({"setupVersion":2,"claude":true,"zsh":false,"at":9223372036854775808})",
            SetupState::missing()},
        {"trailing garbage", R"({"setupVersion":2,"claude":true,"zsh":false,"at":1} x)",
            SetupState::missing()},
        {"invalid UTF-8 in an ignored key",
            "{\"n\":\"\xff\",\"setupVersion\":2,\"claude\":true,\"zsh\":true,\"at\":1}",
            SetupState::missing()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // requiredVersion is passed explicitly, so the cases fix the required version at 2.
        const SetupState got = Setup::state(c.bytes, Setup::requiredVersion);
        EXPECT_EQ(got, c.expected);
        // value_or("") maps no file to empty bytes, which also decode to nothing, matching the
        // missing state's empty info().
        EXPECT_EQ(Setup::decode(c.bytes.value_or("")), c.expected.info());
    }
}

TEST(Setup, TheAgentsTheSetupFound)
{
    using S = AgentSetup::State;
    // Entries are kept in file order when their value is installed, absent or failed; other words,
    // non-string values and an empty name are dropped.
    const auto decoded = Setup::decode(
        R"({"setupVersion":2,"claude":false,"zsh":true,"agents":{"qwen":"installed","claude":"absent",)"
        R"("copilot":"failed","gemini":"someday","":"installed","codex":7},"at":5})");
    ASSERT_TRUE(decoded);
    // In the file's order; entries that say something else are passed over.
    EXPECT_EQ(decoded->agents,
        (std::vector<AgentSetup> {{"qwen", S::installed}, {"claude", S::absent}, {"copilot", S::failed}}));
    // agentsFound leaves out absent agents.
    EXPECT_EQ(Setup::agentsFound(*decoded),
        (std::vector<AgentSetup> {{"qwen", S::installed}, {"copilot", S::failed}}));

    // A record from before agents were listed knew Claude Code alone, and always tried it.
    const SetupInfo old {2, true, true, 5, {}, {}, {}};
    // Without an agents list, claude true becomes an installed claude and false a failed one.
    EXPECT_EQ(Setup::agentsFound(old), (std::vector<AgentSetup> {{"claude", S::installed}}));
    EXPECT_EQ(Setup::agentsFound({2, false, true, 5, {}, {}, {}}),
        (std::vector<AgentSetup> {{"claude", S::failed}}));
    // agents of the wrong shape spoil nothing else; none found at all is an empty list.
    EXPECT_EQ(Setup::decode(R"({"setupVersion":2,"claude":true,"zsh":true,"agents":[],"at":5})")->agents,
        std::nullopt);
    // A list holding only absent agents yields an empty result rather than the claude fallback.
    EXPECT_TRUE(Setup::agentsFound(
        *Setup::decode(R"({"setupVersion":2,"claude":false,"zsh":true,"agents":{"claude":"absent"},"at":5})"))
                    .empty());
}

TEST(Setup, StateAccessors)
{
    const SetupInfo info {1, true, true, 7, {}, {}, {}};
    EXPECT_FALSE(SetupState::outdated(info).isOK());
    EXPECT_EQ(SetupState::outdated(info).info(), info);
    EXPECT_TRUE(SetupState::ok(info).isOK());
    EXPECT_EQ(SetupState::missing().info(), std::nullopt);
    EXPECT_FALSE(SetupState::missing().isOK());
    EXPECT_NE(SetupState::ok(info), SetupState::outdated(info));
    EXPECT_NE(SetupState::ok(info), SetupState::ok({1, true, false, 7, {}, {}, {}}));
    // What a file reader hands over: the whole content, or nothing when the file cannot be read.
    const std::optional<std::string> unreadable;
    // An unreadable file reaches state as nullopt and is judged missing, like an empty one.
    EXPECT_EQ(Setup::state(unreadable), SetupState::missing());
    // The required version is the caller's: the same file is current for a lower requirement.
    EXPECT_TRUE(Setup::state(R"({"setupVersion":1,"claude":true,"zsh":true,"at":7})", 1).isOK());
}

TEST(Setup, NeedsMove)
{
    // A move is needed for a path under /Volumes/ or one with an AppTranslocation directory inside
    // it. Volumes deeper in the path does not count, nor does AppTranslocation as the last
    // component, nor an empty path.
    const struct
    {
        const char* path;
        bool move;
    } cases[] = {
        {"/private/var/folders/x/AppTranslocation/y/Board.app", true},
        {"/Volumes/Disk/Board.app", true},
        {"/Applications/Board.app", false},
        {"/Users/me/Volumes/Board.app", false},
        {"/usr/share/ferrovel", false},
        {"/home/me/AppTranslocation", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Setup::needsMove(c.path), c.move) << c.path;
}

TEST(Setup, QuotingAndCommands)
{
    // Quoting wraps the text in single quotes and turns each ' into '\'', escaping nothing else.
    // Two quotes therefore become ' '\'' '\'' ', and empty text becomes ''.
    const struct
    {
        std::string_view in;
        std::string_view out;
    } quotes[] = {
        {"", "''"},
        {"it's", R"('it'\''s')"},
        {"plain", "'plain'"},
        {"a b  c", "'a b  c'"},
        {"''", R"(''\'''\''')"},
        {"$HOME `x` \"y\" \\n", "'$HOME `x` \"y\" \\n'"},
    };
    for (const auto& q : quotes)
        EXPECT_EQ(Setup::shellQuote(q.in), q.out) << q.in;

    // setup/install.sh is appended to the root and the whole path is quoted; the uninstall command
    // adds --uninstall outside the quotes.
    EXPECT_EQ(Setup::installCommand("/opt/My Tools/share/ferrovel"),
        "'/opt/My Tools/share/ferrovel/setup/install.sh'");
    EXPECT_EQ(Setup::uninstallCommand("/opt/My Tools/share/ferrovel"),
        "'/opt/My Tools/share/ferrovel/setup/install.sh' --uninstall");
    // A trailing slash on the root does not produce a doubled slash.
    EXPECT_EQ(Setup::installCommand("/usr/share/ferrovel/"), "'/usr/share/ferrovel/setup/install.sh'");
    EXPECT_EQ(Setup::installCommand("/home/o'neil/.local/share/ferrovel"),
        R"('/home/o'\''neil/.local/share/ferrovel/setup/install.sh')");
}

} // namespace
