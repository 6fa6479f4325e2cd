/*
 * Tests ZshRc, whose calls take rc file contents (nullopt for no file) and return new contents, a
 * changed flag, an error text and foreignLines. withBlock adds or rewrites a marked block that
 * sources the hook script. withoutBlock takes the block out again. The tests show that a second
 * install changes nothing and that removal restores the original bytes. User lines around the
 * block survive a rewrite. Lines inside the block that the setup would not write are reported. The
 * fish syntax quotes paths in its own way.
 */
#include "ZshRc.h"

#include <gtest/gtest.h>

using namespace ferrovel;

TEST(ZshRc, InstallThenUninstallRestoresTheFileByteForByte)
{
    // nullopt stands for a missing file, and removal must give nullopt back, not an empty string;
    // the other inputs cover a missing final newline, CRLF endings and trailing blank lines, none
    // of which the block may disturb.
    const std::vector<std::optional<std::string>> files = {
        std::nullopt,
        std::string(),
        std::string("export PATH=$HOME/bin:$PATH\n"),
        std::string("alias ll='ls -l'"), // no newline at the end
        std::string("setopt nounset\r\nPS1='%# '\r\n"),
        std::string("\n\n# trailing blank lines\n\n"),
    };
    // The apostrophe in the path forces the '\'' escape seen in the expected source line.
    const std::string hook = "/home/o'brien/.ferrovel/ferrovel.zsh";
    for (const auto& rc : files) {
        SCOPED_TRACE(rc.value_or("(no file)"));
        const auto added = ZshRc::withBlock(rc, hook);
        ASSERT_TRUE(added.error.empty());
        ASSERT_TRUE(added.contents);
        EXPECT_TRUE(added.changed);
        // starts_with shows that the block is appended after the original bytes, which are left
        // untouched.
        EXPECT_TRUE(added.contents->starts_with(rc.value_or("")));
        EXPECT_NE(added.contents->find("builtin source '/home/o'\\''brien/.ferrovel/ferrovel.zsh'\n"),
            std::string::npos);

        // A second install with the same path must report no change and return the same contents.
        const auto twice = ZshRc::withBlock(added.contents, hook);
        EXPECT_FALSE(twice.changed);
        EXPECT_EQ(twice.contents, added.contents);

        const auto removed = ZshRc::withoutBlock(added.contents);
        EXPECT_TRUE(removed.changed);
        EXPECT_EQ(removed.contents, rc);
    }
}

TEST(ZshRc, UserLinesAroundTheBlockStay)
{
    const auto added = ZshRc::withBlock(std::string("a\n"), "/h/f.zsh");
    const std::string edited = "# top\n" + *added.contents + "b\n";
    // Installing with a new path rewrites the block in place: the old path is gone, and the lines
    // before and after it stay where they were.
    const auto moved = ZshRc::withBlock(edited, "/new/f.zsh");
    ASSERT_TRUE(moved.contents);
    EXPECT_NE(moved.contents->find("/new/f.zsh"), std::string::npos);
    EXPECT_EQ(moved.contents->find("/h/f.zsh"), std::string::npos);
    EXPECT_TRUE(moved.contents->ends_with("b\n"));
    EXPECT_EQ(ZshRc::withoutBlock(moved.contents).contents, "# top\na\nb\n");

    // A block whose end line was deleted by hand is left for the user.
    const std::string broken = "x\n" + std::string(ZshRc::beginMarker) + "\nsource y\n";
    // A begin marker without an end marker makes both calls refuse with an error instead of
    // guessing where the block ends.
    EXPECT_FALSE(ZshRc::withBlock(broken, "/h/f.zsh").error.empty());
    EXPECT_FALSE(ZshRc::withoutBlock(broken).error.empty());
    // A file without a block comes back unchanged.
    EXPECT_FALSE(ZshRc::withoutBlock(std::string("plain\n")).changed);
}

TEST(ZshRc, LinesTheUserAddedInsideTheBlockAreReported)
{
    const std::string hook = "/home/o'brien/.ferrovel/ferrovel.zsh";
    const std::string ours = *ZshRc::withBlock(std::string("a\n"), hook).contents;
    EXPECT_FALSE(ZshRc::withoutBlock(ours).foreignLines);
    // Only the path differs from the generated line, so moving the hook's location is not reported
    // as a user edit.
    EXPECT_FALSE(ZshRc::withBlock(ours, "/elsewhere/ferrovel.zsh").foreignLines)
        << "our source line for another place is still ours";

    const auto endAt = ours.find(ZshRc::endMarker);
    // An ordinary line, a blank line, a source of a different file, and a source with an extra
    // command after it each set foreignLines in both calls; only the exact generated form counts
    // as the setup's own.
    for (const std::string added : {"export PATH=$HOME/bin:$PATH", "", "[[ -r '/x' ]] && builtin source '/y'",
             "[[ -r '/x' ]] && builtin source '/x'; rm -rf ~"}) {
        SCOPED_TRACE(added);
        const std::string edited = ours.substr(0, endAt) + added + "\n" + ours.substr(endAt);
        EXPECT_TRUE(ZshRc::withoutBlock(edited).foreignLines);
        EXPECT_TRUE(ZshRc::withBlock(edited, hook).foreignLines);
    }
}

TEST(ZshRc, TheFishBlockSpeaksFishAndComesOutExactly)
{
    // fish's single quotes take \' and \\ as escapes, so both are written that way.
    const std::string hook = R"(/home/o'brien/back\slash/.ferrovel/ferrovel.fish)";
    const std::string line
        = R"(test -r '/home/o\'brien/back\\slash/.ferrovel/ferrovel.fish'; and builtin source )"
          R"('/home/o\'brien/back\\slash/.ferrovel/ferrovel.fish')";
    for (const auto& rc : std::vector<std::optional<std::string>> {
             std::nullopt, std::string("set -g fish_greeting"), std::string("a\n")}) {
        SCOPED_TRACE(rc.value_or("(no file)"));
        const auto added = ZshRc::withBlock(rc, hook, ZshRc::Syntax::fish);
        ASSERT_TRUE(added.contents);
        EXPECT_NE(added.contents->find("\n" + line + "\n"), std::string::npos) << *added.contents;
        EXPECT_FALSE(ZshRc::withBlock(added.contents, hook, ZshRc::Syntax::fish).changed);
        const auto removed = ZshRc::withoutBlock(added.contents, ZshRc::Syntax::fish);
        // Read with the syntax that wrote it, the fish block holds nothing foreign and comes out
        // byte for byte.
        EXPECT_FALSE(removed.foreignLines);
        EXPECT_EQ(removed.contents, rc);
        // Read as zsh's, the fish line is not one the setup wrote there.
        EXPECT_TRUE(ZshRc::withoutBlock(added.contents).foreignLines);
    }
}
