// The setup script and the ferrovel-hook program as the user and the agent run them, in a temporary home.

#include "EventLine.h"
#include "HookTestSupport.h"
#include "core/Event.h"
#include "core/SetupReplay.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace ferrovel;
using namespace ferrovel::test;
using nlohmann::json;

namespace {

std::string script()
{
    return shareDir() + "/setup/install.sh";
}
std::string hookProgram()
{
    return binDir() + "/ferrovel-hook";
}

// A stand-in `claude` that reports the given version.
std::string fakeClaude(const TempDir& home, const std::string& version)
{
    const std::string dir = home.path().string() + "/fakebin";
    writeText(dir + "/claude", "#!/bin/sh\necho '" + version + " (Claude Code)'\n");
    ::chmod((dir + "/claude").c_str(), 0755);
    return "PATH=" + dir + ":/usr/local/bin:/usr/bin:/bin";
}

} // namespace

TEST(SetupScript, InstallsRecordsAndUninstallsExactly)
{
    TempDir home;
    const std::string rc = home.path().string() + "/.zshrc";
    const std::string original = "export EDITOR=vi\nalias ll='ls -l'"; // no newline at the end
    writeText(rc, original);
    const std::string settingsPath = home.path().string() + "/.claude/settings.json";
    const std::string settings
        = R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"notify-send done"}]}]}})";
    writeText(settingsPath, settings);
    const auto env = userEnvironment(home.path().string(), {fakeClaude(home, "2.0.30")});

    const auto first = run({script()}, env);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.err.empty()) << first.err;
    const auto second = run({script()}, env);
    ASSERT_EQ(second.status, 0) << second.err;

    // setup.json: the flags and the time of the latest run.
    const std::string shared = home.path().string() + "/.ferrovel";
    const json setup = json::parse(readText(shared + "/setup.json"));
    EXPECT_EQ(setup.size(), 4u);
    EXPECT_EQ(setup["setupVersion"], 2);
    EXPECT_EQ(setup["claude"], true);
    EXPECT_EQ(setup["zsh"], true);
    const Ms at = setup["at"].get<Ms>();
    EXPECT_EQ(modeOf(shared), 0700u);
    for (const char* file : {"/setup.json", "/events.ndjson", "/ferrovel.zsh"})
        EXPECT_EQ(modeOf(shared + file), 0600u) << file;

    // The events file ends with the replayed "Setup complete" train of that run.
    const auto lines = linesOf(readText(shared + "/events.ndjson"));
    ASSERT_EQ(lines.size(), 6u) << "three lines per run";
    std::vector<Event> last;
    for (std::size_t i = 3; i < 6; ++i) {
        const auto e = Event::parse(lines[i]);
        ASSERT_TRUE(e) << lines[i];
        last.push_back(*e);
    }
    EXPECT_EQ(last, SetupReplay::events(at));

    // One block in .zshrc, one set of agent entries, gated on the stand-in's version: 2.0.30 knows no
    // PermissionRequest, so the permission prompt notification stands in for it.
    const std::string zshrc = readText(rc);
    EXPECT_EQ(zshrc.find("# >>> ferrovel"), zshrc.rfind("# >>> ferrovel"));
    const auto agent = json::parse(readText(settingsPath));
    EXPECT_EQ(agent["model"], "opus");
    EXPECT_EQ(agent["hooks"]["Stop"].size(), 2u);
    EXPECT_FALSE(agent["hooks"].contains("PermissionRequest"));
    EXPECT_FALSE(agent["hooks"].contains("StopFailure"));
    EXPECT_EQ(agent["hooks"]["Notification"][0]["matcher"],
        "permission_prompt|elicitation_dialog|elicitation_url_dialog");
    EXPECT_EQ(readText(settingsPath + ".ferrovel-backup"), settings)
        << "the state before the change; a rerun changed nothing";

    const auto removed = run({script(), "--uninstall"}, env);
    ASSERT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(readText(rc), original);
    EXPECT_EQ(json::parse(readText(settingsPath)).dump(), json::parse(settings).dump());
    EXPECT_FALSE(exists(shared + "/setup.json"));
    EXPECT_FALSE(exists(shared + "/ferrovel.zsh"));
    const auto again = run({script(), "--uninstall"}, env);
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST(SetupScript, AnInvalidAgentSettingsFileStopsItWithNothingHalfDone)
{
    TempDir home;
    const std::string settingsPath = home.path().string() + "/.claude/settings.json";
    const std::string broken = "{\n  // my settings\n  \"model\": \"opus\",\n}\n";
    writeText(settingsPath, broken);
    const auto result = run({script()}, userEnvironment(home.path().string()));
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("settings.json was left unchanged"), std::string::npos) << result.err;
    EXPECT_EQ(readText(settingsPath), broken);
    EXPECT_FALSE(exists(home.path().string() + "/.ferrovel/setup.json"));
    EXPECT_FALSE(exists(home.path().string() + "/.zshrc"));
    EXPECT_NE(run({script(), "--bogus"}, userEnvironment(home.path().string())).status, 0);
}

TEST(HookProgram, WritesOneLinePrintsNothingAndAlwaysSucceeds)
{
    TempDir home;
    const auto env = userEnvironment(home.path().string());
    const std::string events = home.path().string() + "/.ferrovel/events.ndjson";
    const std::string big(5u << 20, 'x'); // beyond the read limit: drained, and the event still counts
    const std::vector<std::pair<std::string, std::optional<Event::Name>>> payloads = {
        {R"({"session_id":"s1","cwd":"/p","hook_event_name":"SessionStart","source":"startup"})",
            Event::Name::start},
        {R"({"session_id":"s1","cwd":"/p","hook_event_name":"Stop","last_assistant_message":")" + big + "\"}",
            Event::Name::stop},
        {R"({"session_id":"s1","hook_event_name":"Notification","notification_type":"idle_prompt"})",
            std::nullopt},
        {"{not json", std::nullopt},
        {"", std::nullopt},
    };
    std::size_t expected = 0;
    for (const auto& [payload, name] : payloads) {
        const auto result = run({hookProgram()}, env, payload);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.empty() && result.err.empty());
        const auto lines = linesOf(readText(events));
        expected += name ? 1 : 0;
        ASSERT_EQ(lines.size(), expected) << payload.substr(0, 80);
        if (name) {
            const auto e = Event::parse(lines.back());
            ASSERT_TRUE(e);
            EXPECT_EQ(e->event, *name);
            EXPECT_EQ(e->id, "s1");
        }
    }
    EXPECT_EQ(modeOf(home.path().string() + "/.ferrovel"), 0700u);
    EXPECT_EQ(modeOf(events), 0600u);
}

TEST(HookProgram, InstallerEditsTheTargetOfALinkedSettingsFile)
{
    TempDir home;
    const std::string dotfiles = home.path().string() + "/dotfiles/claude.json";
    writeText(dotfiles, "{\"theme\":\"dark\"}\n");
    ::mkdir((home.path().string() + "/cfg").c_str(), 0700);
    ASSERT_EQ(::symlink(dotfiles.c_str(), (home.path().string() + "/cfg/settings.json").c_str()), 0);
    const auto env
        = userEnvironment(home.path().string(), {"CLAUDE_CONFIG_DIR=" + home.path().string() + "/cfg"});
    const auto result = run({hookProgram(), "install-claude"}, env);
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat st
    {
    };
    ASSERT_EQ(::lstat((home.path().string() + "/cfg/settings.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    const auto doc = json::parse(readText(dotfiles));
    EXPECT_EQ(doc["theme"], "dark");
    EXPECT_EQ(doc["hooks"].size(), 11u);
    EXPECT_NE(run({hookProgram(), "no-such-command"}, env).status, 0);
}

// The app, the agent hook and the setup script place the shared folder by one rule, the home the user
// database records, so they agree even when $HOME points elsewhere, as after `sudo -E`. The agent's
// settings and .zshrc stay where the agent and zsh look for them: under $HOME.
TEST(SharedFolder, TheHooksWriteWhereTheAppReadsWhateverHomeSays)
{
    TempDir account;
    TempDir elsewhere;
    const std::string shared = account.path().string() + "/.ferrovel";
    for (const std::string& home : {account.path().string(), elsewhere.path().string()}) {
        SCOPED_TRACE("HOME=" + home);
        const auto env = environmentWithHome(account.path().string(), home);
        const auto app = run({FERROVEL_TEST_FILES_HELPER, "events"}, env);
        ASSERT_EQ(app.status, 0) << app.err;
        EXPECT_EQ(app.out, shared + "/events.ndjson\n");

        const auto before = linesOf(readText(shared + "/events.ndjson")).size();
        const auto setup = run({script()}, env);
        ASSERT_EQ(setup.status, 0) << setup.err;
        EXPECT_TRUE(exists(shared + "/setup.json"));
        EXPECT_NE(readText(home + "/.zshrc").find(shared + "/ferrovel.zsh"), std::string::npos);
        EXPECT_TRUE(exists(home + "/.claude/settings.json"));

        const auto hook = run({hookProgram()}, env,
            R"({"session_id":"s1","cwd":"/p","hook_event_name":"SessionStart","source":"startup"})");
        EXPECT_EQ(hook.status, 0);
        EXPECT_EQ(linesOf(readText(shared + "/events.ndjson")).size(), before + 4)
            << "the setup's three lines and the hook's one, in the file the app reads";
    }
    EXPECT_FALSE(exists(elsewhere.path().string() + "/.ferrovel"));
}
