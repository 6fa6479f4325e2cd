/*
 * Tests CodexConfig, which adds a notify entry for the hook binary to a Codex TOML config and
 * removes it, working on the file's text. withNotify and withoutNotify take the current contents
 * (nullopt when there is no file) and return new contents, whether anything changed and any error;
 * read reports what a text holds. The block goes at the start of the file, so removing it must
 * give back the user's bytes exactly, and a file that held only the block is deleted.
 */
#include "CodexConfig.h"

#include <gtest/gtest.h>

using namespace ferrovel;

namespace {

const std::string hook = "/opt/ferrovel/bin/ferrovel-hook";

// A user's file with what a hand-written TOML writer loses: comments, spacing, key order, literal
// strings, a dotted key, an inline table, a number in hex.
const std::string userFile = "# my codex setup\n"
                             "model   = 'gpt-5'   # the one I pay for\n"
                             "model_provider=\"standin\"\n"
                             "tui.theme = \"dark\"\n"
                             "\n"
                             "[model_providers.standin]\n"
                             "name = \"standin\" # inline comment\n"
                             "base_url = \"http://127.0.0.1:9/v1\"\n"
                             "retries = 0x10\n"
                             "headers = { a = \"b\" }\n"
                             "\n"
                             "[projects.\"/home/u/p\"]\n"
                             "trust_level = \"trusted\"\n";

} // namespace

TEST(CodexConfig, NotifyGoesInAndComesOutByteForByte)
{
    // Four starting points: the user file, the same file behind a UTF-8 byte order mark, no file,
    // and an empty file.
    for (const std::optional<std::string>& before :
        {std::optional(userFile), std::optional<std::string>("\xEF\xBB\xBF" + userFile),
            std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(before.value_or("(no file)"));
        const auto added = CodexConfig::withNotify(before, hook);
        ASSERT_TRUE(added.error.empty()) << added.error;
        ASSERT_TRUE(added.changed);
        ASSERT_TRUE(added.contents);
        // Everything the user wrote is still there, in place, after our block.
        EXPECT_NE(added.contents->find(CodexConfig::notifyBlock(hook)
                      + before.value_or("").substr(before && before->starts_with("\xEF") ? 3 : 0)),
            std::string::npos);
        std::string error;
        const auto facts = CodexConfig::read(*added.contents, error);
        ASSERT_TRUE(facts) << error;
        EXPECT_TRUE(facts->hasNotify && facts->notifyIsOurs);

        // Running withNotify again over its own output must change nothing and return identical
        // contents.
        const auto again = CodexConfig::withNotify(added.contents, hook);
        EXPECT_FALSE(again.changed);
        EXPECT_EQ(again.contents, added.contents);

        const auto removed = CodexConfig::withoutNotify(added.contents);
        EXPECT_TRUE(removed.changed);
        if (before && !before->empty()) {
            // The byte order mark comes back on removal, because the result must equal before
            // exactly.
            EXPECT_EQ(removed.contents, before);
        } else {
            EXPECT_FALSE(removed.contents) << "a file only setup wrote goes with its block";
        }
    }
}

TEST(CodexConfig, MovedBinaryReplacesItsOwnBlock)
{
    const auto first = CodexConfig::withNotify(userFile, "/usr/local/bin/ferrovel-hook");
    const auto second = CodexConfig::withNotify(first.contents, hook);
    EXPECT_TRUE(second.changed);
    // A block pointing at another path is swapped for the new one, and nothing else in the file
    // moves.
    EXPECT_EQ(second.contents, CodexConfig::notifyBlock(hook) + userFile);
}

TEST(CodexConfig, PathsThatNeedEscapingStayValid)
{
    // A path with a space, double quotes, non-ASCII UTF-8 and a backslash must be escaped so that
    // the result stays valid TOML and can be removed cleanly.
    const std::string odd = "/home/a \"b\"/\xC3\xA9t\xC3\xA9\\/ferrovel-hook";
    const auto added = CodexConfig::withNotify(userFile, odd);
    ASSERT_TRUE(added.error.empty()) << added.error;
    EXPECT_EQ(CodexConfig::withoutNotify(added.contents).contents, userFile);
}

TEST(CodexConfig, FilesItMustNotTouch)
{
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;
    };
    // Each case pairs a file that must be refused with a fragment of the error; both a foreign
    // notify and our block with an extra argument count as the user's own notify.
    const std::vector<Case> cases = {
        {"invalid TOML", "model = \n[x\n", "it is not valid TOML"},
        {"duplicate key", "a = 1\na = 2\n", "it is not valid TOML"},
        {"the user's own notify", "notify = [\"notify-send\", \"Codex\"]\n", "notify program of its own"},
        {"our block edited by hand",
            "# Ferrovel: reports each finished turn to Ferrovel's board (its setup added this; --uninstall "
            "removes "
            "it)\nnotify = [\"/opt/ferrovel/bin/ferrovel-hook\", \"codex\", \"notify\", \"x\"]\n",
            "notify program of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto added = CodexConfig::withNotify(c.text, hook);
        EXPECT_FALSE(added.changed);
        EXPECT_NE(added.error.find(c.error), std::string::npos) << added.error;
        // Removal also leaves these files alone and reports no change.
        const auto removed = CodexConfig::withoutNotify(c.text);
        EXPECT_FALSE(removed.changed);
    }
    // Uninstall leaves a file without our block exactly as it is.
    const auto untouched = CodexConfig::withoutNotify(userFile);
    EXPECT_FALSE(untouched.changed);
    EXPECT_EQ(untouched.contents, userFile);
}

TEST(CodexConfig, ReadsWhetherHooksAreOff)
{
    struct Case
    {
        const char* text;
        bool off;
    };
    // hooksOff is true only for false under features.hooks or features.codex_hooks; a missing key,
    // a true value or another feature key leaves it false.
    for (const auto& c : std::vector<Case> {{"", false}, {"[features]\nhooks = true\n", false},
             {"[features]\nhooks = false\n", true}, {"features.codex_hooks = false\n", true},
             {"[features]\nother = false\n", false}}) {
        std::string error;
        const auto facts = CodexConfig::read(c.text, error);
        ASSERT_TRUE(facts) << error;
        EXPECT_EQ(facts->hooksOff, c.off) << c.text;
    }
}
