/*
 * Tests ClaudeSettings, which adds the hook handler to a Claude settings document and takes it out
 * again. install merges one handler per event name into the document's "hooks" object and reports
 * the result, whether anything changed and any error. uninstall removes every handler that isOurs
 * recognises. The tests require a round trip to give back the user's text with its key order kept,
 * foreign and look-alike handlers to stay where they are, and deep or odd files to be refused.
 * eventsFor picks the event names from the client version that parseVersion reads.
 */
#include "ClaudeSettings.h"

#include <gtest/gtest.h>

using namespace ferrovel;
using ClaudeSettings::Document;

namespace {

// The exact command text that isOurs must recognise and install must write.
const std::string ourCommand = ClaudeSettings::hookCommand("/opt/ferrovel/bin/ferrovel-hook");

Document parsed(const std::string& text)
{
    std::string error;
    // parse reports failure through an empty result plus a message in error; on failure this falls
    // back to an empty Document so the caller can keep going.
    auto doc = ClaudeSettings::parse(text, error);
    EXPECT_TRUE(doc) << error;
    return doc.value_or(Document());
}

// Counts our handlers across every event, group and handler; an event list or group without
// "hooks" would make the loops index a missing key.
std::size_t ourHandlers(const Document& doc)
{
    std::size_t n = 0;
    if (!doc.contains("hooks"))
        return 0;
    for (const auto& [event, groups] : doc["hooks"].items())
        for (const auto& group : groups)
            for (const auto& handler : group["hooks"])
                n += ClaudeSettings::isOurs(handler);
    return n;
}

} // namespace

TEST(ClaudeSettings, MergeThenUnmergeGivesTheFileBack)
{
    const std::vector<std::string> fixtures = {
        "{}",
        R"j({"model":"opus","permissions":{"allow":["Bash(npm test)"]},"env":{"A":"1"}})j",
        // Foreign handlers in an event we use, in the same group shape, and an old entry of ours from
        // another install place that must go.
        R"({"zeta":1,"hooks":{"Stop":[{"hooks":[{"type":"command","command":"notify-send done"}]}],
            "PreToolUse":[{"matcher":"Bash","hooks":[{"type":"command","command":"~/guard.sh"},
                                                     {"type":"command","command":"[ -x '/old/bin/ferrovel-hook' ] && exec '/old/bin/ferrovel-hook'; cat >/dev/null"}]}],
            "CustomEvent":[]},"alpha":2})",
        R"({"hooks":{}})",
    };
    // With no version known, eventsFor gives the full event list, 13 names as the last test shows.
    const auto events = ClaudeSettings::eventsFor(std::nullopt);
    for (const auto& text : fixtures) {
        SCOPED_TRACE(text);
        const Document original = parsed(text);
        const auto merged = ClaudeSettings::install(original, ourCommand, events);
        ASSERT_TRUE(merged.settings) << merged.error;
        EXPECT_TRUE(merged.changed);
        // One of our handlers per event name, whatever the fixture held before, including the old
        // entry from /old/bin, which install replaces.
        EXPECT_EQ(ourHandlers(*merged.settings), events.size());

        const auto again = ClaudeSettings::install(*merged.settings, ourCommand, events);
        ASSERT_TRUE(again.settings);
        // A second install over the first result must report no change, so merging is idempotent.
        EXPECT_FALSE(again.changed) << "installing twice leaves one of everything";

        const auto removed = ClaudeSettings::uninstall(*merged.settings);
        ASSERT_TRUE(removed.settings);
        EXPECT_EQ(ourHandlers(*removed.settings), 0u);
        // Compared as text: equal values with the user's key order kept.
        Document expected = original;
        if (text.find("/old/bin") != std::string::npos) {
            auto& handlers = expected["hooks"]["PreToolUse"][0]["hooks"];
            handlers.erase(1);
        }
        if (text == R"({"hooks":{}})")
            expected = Document::object(); // emptied by us: pruned
        // Comparing dumps, not values, also checks that key order such as zeta before alpha is
        // kept.
        EXPECT_EQ(removed.settings->dump(), expected.dump());
    }
}

TEST(ClaudeSettings, ForeignHandlersStayWhereTheyAre)
{
    const Document original = parsed(R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"a"},
        {"type":"command","command":"[ -x '/x/ferrovel-hook' ] && exec '/x/ferrovel-hook'; cat >/dev/null"},
        {"type":"command","command":"b"}]}]}})");
    const auto removed = ClaudeSettings::uninstall(original);
    ASSERT_TRUE(removed.settings);
    // Only the middle handler is ours; a and b stay in their group in their first order.
    EXPECT_EQ(removed.settings->dump(),
        R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":"a"},{"type":"command","command":"b"}]}]}})");

    const auto merged = ClaudeSettings::install(original, ourCommand, {"Stop", "Notification"});
    ASSERT_TRUE(merged.settings);
    const auto& stop = (*merged.settings)["hooks"]["Stop"];
    // Install drops our old handler from the user's group, leaving its two foreign handlers, and
    // puts the new one in a group of its own with a timeout of 5.
    ASSERT_EQ(stop.size(), 2u) << "ours goes in a group of its own, after the user's";
    EXPECT_EQ(stop[0]["hooks"].size(), 2u);
    EXPECT_EQ(stop[1]["hooks"][0]["command"], ourCommand);
    EXPECT_EQ(stop[1]["hooks"][0]["timeout"], 5);
    // Notification gets a matcher for permission and elicitation dialogs only when
    // PermissionRequest is not among the events installed.
    EXPECT_EQ((*merged.settings)["hooks"]["Notification"][0]["matcher"],
        "permission_prompt|elicitation_dialog|elicitation_url_dialog")
        << "without PermissionRequest the permission prompt notification stands in for it";

    // The user's own /compact runs none of ours: the client would echo our command on the screen.
    const auto compact = ClaudeSettings::install(original, ourCommand, {"PreCompact", "PostCompact"});
    ASSERT_TRUE(compact.settings);
    // Both compaction events are installed with the matcher "auto", so a manual compaction runs
    // none of our handlers.
    EXPECT_EQ((*compact.settings)["hooks"]["PreCompact"][0]["matcher"], "auto");
    EXPECT_EQ((*compact.settings)["hooks"]["PostCompact"][0]["matcher"], "auto");
}

TEST(ClaudeSettings, OnlyTheExactCommandWeWriteIsOurs)
{
    const auto handler = [](const std::string& command) {
        return Document {{"type", "command"}, {"command", command}};
    };
    // Paths holding a quote, a space, a backslash and double quotes, or no directory at all, must
    // still give a command that isOurs recognises.
    for (const std::string path : {"/opt/ferrovel/bin/ferrovel-hook", "/home/u/it's here/ferrovel-hook",
             "/a b/\\\"x\"/ferrovel-hook", "ferrovel-hook"})
        EXPECT_TRUE(ClaudeSettings::isOurs(handler(ClaudeSettings::hookCommand(path)))) << path;
    // The longer command earlier setups wrote stays ours: setup replaces it, uninstall removes it.
    const std::string former
        = "[ -x '/opt/ferrovel/bin/ferrovel-hook' ] && exec '/opt/ferrovel/bin/ferrovel-hook'; "
          "cat >/dev/null";
    EXPECT_TRUE(ClaudeSettings::isOurs(handler(former)));
    // A settings file holding only the former command comes back with it replaced in place, and
    // with the timeout added.
    const auto upgraded = ClaudeSettings::install(
        parsed(R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":")" + former + R"("}]}]}})"),
        ourCommand, {"Stop"});
    ASSERT_TRUE(upgraded.settings);
    EXPECT_EQ(upgraded.settings->dump(),
        R"({"hooks":{"Stop":[{"hooks":[{"type":"command","command":")" + ourCommand
            + R"(","timeout":5}]}]}})");
    const std::string ours = ClaudeSettings::hookCommand("/opt/ferrovel/bin/ferrovel-hook");
    // Each look-alike differs from one of our exact forms: extra arguments, commands chained
    // before or after, another binary name, mismatched paths, a trailing space, broken quoting, or
    // a different fallback.
    for (const std::string& theirs : std::vector<std::string> {
             "'/x/ferrovel-hook'",
             "ferrovel-hook",
             "/usr/local/bin/ferrovel-hook --log /tmp/x",
             "~/bin/wrap-ferrovel-hook.sh",
             ours + " && notify-send done",
             "echo; " + ours,
             ClaudeSettings::hookCommand("/opt/ferrovel/bin/my-ferrovel-hook"),
             ClaudeSettings::hookCommand("/opt/ferrovel-hook/bin/other"),
             "[ -x '/x/ferrovel-hook' ] && exec '/y/ferrovel-hook'; cat >/dev/null",
             "[ -x '/x/ferrovel-hook' ] && exec '/x/ferrovel-hook'; cat >/dev/null ",
             "[ -x '/x/ferrovel-hook ] && exec '/x/ferrovel-hook; cat >/dev/null",
             "'/x/ferrovel-hook' 2>/dev/null || cat >/dev/null; rm -rf ~",
             "'/x/ferrovel-hook' || cat >/dev/null",
             "/x/ferrovel-hook 2>/dev/null || cat >/dev/null",
         })
        EXPECT_FALSE(ClaudeSettings::isOurs(handler(theirs))) << theirs;

    // Install and uninstall both leave the user's look-alikes where they are.
    const Document original = parsed(R"({"hooks":{"Stop":[{"hooks":[
        {"type":"command","command":"/usr/local/bin/ferrovel-hook --log /tmp/x"},
        {"type":"command","command":"~/bin/wrap-ferrovel-hook.sh"}]}]}})");
    const auto merged = ClaudeSettings::install(original, ourCommand, {"Stop"});
    ASSERT_TRUE(merged.settings);
    // The user's group must be left as it was, so install has to put ours in a new group.
    EXPECT_EQ((*merged.settings)["hooks"]["Stop"][0], original["hooks"]["Stop"][0]);
    const auto removed = ClaudeSettings::uninstall(*merged.settings);
    ASSERT_TRUE(removed.settings);
    EXPECT_EQ(removed.settings->dump(), original.dump());
}

TEST(ClaudeSettings, DeeplyNestedSettingsAreRefused)
{
    // Gives an object holding depth-1 nested arrays, so the document is exactly depth levels deep.
    const auto nested = [](std::size_t depth) {
        return "{\"a\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
    };
    std::string error;
    // Exactly maxDepth levels parse; one more level, and far deeper inputs, fail with a "levels
    // deep" message.
    EXPECT_TRUE(ClaudeSettings::parse(nested(ClaudeSettings::maxDepth), error)) << error;
    for (const std::size_t depth : {ClaudeSettings::maxDepth + 1, std::size_t {4000}, std::size_t {100000}}) {
        error.clear();
        EXPECT_FALSE(ClaudeSettings::parse(nested(depth), error)) << depth;
        EXPECT_NE(error.find("levels deep"), std::string::npos) << error;
    }
}

TEST(ClaudeSettings, FilesWeMustNotTouchAreRefused)
{
    // The parser refuses empty and truncated text, trailing commas, comments, non-object top
    // levels, two documents and a number out of range, and gives a message for each.
    for (const std::string bad : {"", "{", R"({"a":1,})", "// comment\n{}", "{} /* c */", "[1]", "\"text\"",
             R"({"a":1} {"b":2})", R"({"n":1e999})"}) {
        std::string error;
        EXPECT_FALSE(ClaudeSettings::parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // These parse as JSON, but install refuses them because "hooks" is not an object, or an
    // event's value is not a list.
    for (const std::string odd : {R"({"hooks":[]})", R"({"hooks":{"Stop":{"matcher":""}}})"}) {
        const auto change = ClaudeSettings::install(parsed(odd), ourCommand, {"Stop"});
        EXPECT_FALSE(change.settings) << odd;
        EXPECT_FALSE(change.error.empty());
    }
}

TEST(ClaudeSettings, EventsFollowTheInstalledVersion)
{
    using V = ClaudeSettings::Version;
    // The version is found inside surrounding text; a version with only two parts gives nullopt.
    EXPECT_EQ(ClaudeSettings::parseVersion("2.1.240 (Claude Code)"), (V {2, 1, 240}));
    EXPECT_EQ(ClaudeSettings::parseVersion("claude v1.0.85"), (V {1, 0, 85}));
    EXPECT_EQ(ClaudeSettings::parseVersion("no version"), std::nullopt);
    EXPECT_EQ(ClaudeSettings::parseVersion("2.1"), std::nullopt);

    const auto names = [](std::optional<V> v) {
        std::string s;
        for (const auto& e : ClaudeSettings::eventsFor(v))
            s += e + " ";
        return s;
    };
    EXPECT_EQ(names(std::nullopt),
        "SessionStart UserPromptSubmit PreToolUse PermissionRequest Notification PostToolUse "
        "PostToolUseFailure Stop StopFailure Interrupt PreCompact PostCompact SessionEnd ");
    EXPECT_EQ(names(V {2, 1, 337}),
        "SessionStart UserPromptSubmit PreToolUse PermissionRequest Notification PostToolUse "
        "PostToolUseFailure Stop StopFailure Interrupt PreCompact PostCompact SessionEnd ");
    // The client before Interrupt would print a warning about it at every start.
    EXPECT_EQ(names(V {2, 1, 336}),
        "SessionStart UserPromptSubmit PreToolUse PermissionRequest Notification PostToolUse "
        "PostToolUseFailure Stop StopFailure PreCompact PostCompact SessionEnd ");
    EXPECT_EQ(names(V {2, 1, 77}),
        "SessionStart UserPromptSubmit PreToolUse PermissionRequest Notification PostToolUse "
        "PostToolUseFailure Stop PreCompact PostCompact SessionEnd ");
    // At 2.0.44 PermissionRequest, PostToolUseFailure and PostCompact are also missing; at 1.0.50
    // only five events remain.
    EXPECT_EQ(names(V {2, 0, 44}),
        "SessionStart UserPromptSubmit PreToolUse Notification PostToolUse Stop PreCompact SessionEnd ");
    EXPECT_EQ(names(V {1, 0, 50}), "PreToolUse Notification PostToolUse Stop PreCompact ");
}
