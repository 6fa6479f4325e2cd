// The setup script and the ferrovel-hook program as the user and the agent run them, in a temporary home.

#include "ClaudeSettings.h"
#include "EventLine.h"
#include "HookTestSupport.h"
#include "core/Event.h"
#include "core/SetupReplay.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

using namespace ferrovel;
using namespace ferrovel::test;
using nlohmann::json;

namespace {

std::string script()
{
    // The installer script as laid out in the build tree's share folder.
    return shareDir() + "/setup/install.sh";
}
std::string hookProgram()
{
    return binDir() + "/ferrovel-hook";
}

// A stand-in `claude` that reports the given version.
std::string fakeClaude(const TempDir& home, const std::string& version)
{
    // Writes an executable shell script named claude under the home that prints the version, for
    // example "2.0.30 (Claude Code)", and returns a PATH entry with its folder first, meant as an
    // extra for userEnvironment.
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
    // The missing final newline checks that uninstalling restores the file byte for byte.
    const std::string original = "export EDITOR=vi\nalias ll='ls -l'"; // no newline at the end
    writeText(rc, original);
    const std::string settingsPath = home.path().string() + "/.claude/settings.json";
    const std::string settings
        = R"({"model":"opus","hooks":{"Stop":[{"hooks":[{"type":"command","command":"notify-send done"}]}]}})";
    writeText(settingsPath, settings);
    const auto env = userEnvironment(home.path().string(), {fakeClaude(home, "2.0.30")});

    // The script runs twice; the checks below show the second run added no second block, no
    // duplicate hooks and no new backup.
    const auto first = run({script()}, env);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_TRUE(first.err.empty()) << first.err;
    const auto second = run({script()}, env);
    ASSERT_EQ(second.status, 0) << second.err;

    // setup.json: the flags and the time of the latest run.
    const std::string shared = home.path().string() + "/.ferrovel";
    const json setup = json::parse(readText(shared + "/setup.json"));
    // Seven keys: the six checked below plus "at".
    EXPECT_EQ(setup.size(), 7u);
    EXPECT_EQ(setup["bash"], true);
    EXPECT_EQ(setup["fish"], true);
    EXPECT_EQ(setup["agents"].dump(),
        R"({"claude":"installed","codex":"absent","copilot":"absent","gemini":"absent","opencode":"absent","qwen":"absent"})");
    EXPECT_EQ(setup["setupVersion"], 2);
    EXPECT_EQ(setup["claude"], true);
    EXPECT_EQ(setup["zsh"], true);
    // The latest run's time, used to rebuild the replay events that run wrote.
    const Ms at = setup["at"].get<Ms>();
    EXPECT_EQ(modeOf(shared), 0700u);
    for (const char* file : {"/setup.json", "/events.ndjson", "/ferrovel.zsh"})
        EXPECT_EQ(modeOf(shared + file), 0600u) << file;

    // The events file ends with the replayed "Setup complete" train of that run.
    const auto lines = linesOf(readText(shared + "/events.ndjson"));
    // Two runs of three lines; indexes 3 to 5 are the second run's, which matches "at" in
    // setup.json.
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
    // The first and last positions of the marker coincide, so it appears no more than once.
    EXPECT_EQ(zshrc.find("# >>> ferrovel"), zshrc.rfind("# >>> ferrovel"));
    const auto agent = json::parse(readText(settingsPath));
    EXPECT_EQ(agent["model"], "opus");
    // The user's own Stop entry plus the one the script adds.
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
    // Comparing dumps ignores whitespace, so only the content has to match.
    EXPECT_EQ(json::parse(readText(settingsPath)).dump(), json::parse(settings).dump());
    EXPECT_FALSE(exists(shared + "/setup.json"));
    EXPECT_FALSE(exists(shared + "/ferrovel.zsh"));
    // A second uninstall with nothing left to remove still succeeds.
    const auto again = run({script(), "--uninstall"}, env);
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST(SetupScript, AFailingHookLeavesTheOthersInAndThePartialSetupIsRecorded)
{
    TempDir home;
    const std::string settingsPath = home.path().string() + "/.claude/settings.json";
    // Comments and a trailing comma make this invalid JSON, so the hook edit has to fail.
    const std::string broken = "{\n  // my settings\n  \"model\": \"opus\",\n}\n";
    writeText(settingsPath, broken);
    const auto result = run({script()}, userEnvironment(home.path().string()));
    // The run reports failure even though part of the setup succeeded.
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("settings.json was left unchanged"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Claude Code hooks could not be added"), std::string::npos) << result.err;
    EXPECT_EQ(readText(settingsPath), broken);
    // Nothing was changed, so no backup is made.
    EXPECT_FALSE(exists(settingsPath + ".ferrovel-backup"));
    // The shell hook went in all the same, and setup.json says what did.
    const json setup = json::parse(readText(home.path().string() + "/.ferrovel/setup.json"));
    EXPECT_EQ(setup["claude"], false);
    EXPECT_EQ(setup["zsh"], true);
    EXPECT_NE(readText(home.path().string() + "/.zshrc").find("# >>> ferrovel"), std::string::npos);
    // An unknown option makes the script fail.
    EXPECT_NE(run({script(), "--bogus"}, userEnvironment(home.path().string())).status, 0);
}

TEST(SetupScript, AnEventsFileThatIsNotARegularFileIsReportedAndLeftAlone)
{
    // Each kind is set up in a fresh home.
    for (const std::string kind : {"link", "fifo", "folder"}) {
        SCOPED_TRACE(kind);
        TempDir home;
        // A file of the user's that a link could aim the events at.
        const std::string notes = home.path().string() + "/notes.txt";
        writeText(notes, "export A=1\n");
        const std::string events = home.path().string() + "/.ferrovel/events.ndjson";
        ::mkdir((home.path().string() + "/.ferrovel").c_str(), 0700);
        if (kind == "link") {
            ASSERT_EQ(::symlink(notes.c_str(), events.c_str()), 0);
        } else if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(events.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::mkdir(events.c_str(), 0700), 0);
        }
        // The 30 s guard would end a blocked run with 137; status 1 shows the script refused the
        // file by itself.
        const auto result = run({script()}, userEnvironment(home.path().string()), {}, 30000);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("is not a regular file"), std::string::npos) << result.err;
        // In the link case the user's file must not have been written through the link.
        EXPECT_EQ(readText(notes), "export A=1\n");
        // setup.json is still written, recording what did go in.
        const json setup = json::parse(readText(home.path().string() + "/.ferrovel/setup.json"));
        EXPECT_EQ(setup["claude"], false) << "no Claude Code here";
        EXPECT_EQ(setup["zsh"], true);
    }
}

// The agent runs its hooks through `sh -c` with the terminal's environment; the session's start says
// where it runs: the agent's process (here, this test) and the terminal's window and tmux pane.
TEST(HookProgram, TheSessionStartSaysWhereTheAgentRuns)
{
    TempDir home;
    // These variables are what the start event must copy into its terminal details.
    const auto env = userEnvironment(home.path().string(),
        {"WINDOWID=4194311", "TMUX=/tmp/tmux-0/default,12,0", "TMUX_PANE=%3", "TERM_PROGRAM=xterm"});
    const std::string start
        = R"({"session_id":"s1","cwd":"/p","hook_event_name":"SessionStart","source":"startup"})";
    const std::string prompt
        = R"({"session_id":"s1","cwd":"/p","hook_event_name":"UserPromptSubmit","prompt":"go"})";
    for (const auto& payload : {start, prompt})
        ASSERT_EQ(run({"/bin/sh", "-c", "'" + hookProgram() + "'"}, env, payload).status, 0);
    const auto lines = linesOf(readText(home.path().string() + "/.ferrovel/events.ndjson"));
    ASSERT_EQ(lines.size(), 2u);
    const auto first = Event::parse(lines[0]);
    const auto second = Event::parse(lines[1]);
    ASSERT_TRUE(first && second);
    TerminalInfo want;
    // The expected pid is this process, the parent of the sh that launches the hook.
    want.pid = ::getpid();
    want.window = 4194311;
    want.tmux = "/tmp/tmux-0/default,12,0";
    want.pane = "%3";
    want.program = "xterm";
    EXPECT_EQ(first->term, want);
    EXPECT_FALSE(second->term) << "only the start carries it";
}

TEST(HookProgram, WritesOneLinePrintsNothingAndAlwaysSucceeds)
{
    TempDir home;
    const auto env = userEnvironment(home.path().string());
    const std::string events = home.path().string() + "/.ferrovel/events.ndjson";
    // 5 << 20 is 5,242,880 bytes.
    const std::string big(5u << 20, 'x'); // beyond the read limit: drained, and the event still counts
    // Each payload is paired with the event it must add, or nullopt where no line may be written:
    // an idle_prompt notification, malformed JSON and empty input.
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
    // Running count of lines the file must hold after each run: 1, 2, 2, 2, 2.
    std::size_t expected = 0;
    for (const auto& [payload, name] : payloads) {
        const auto result = run({hookProgram()}, env, payload);
        EXPECT_EQ(result.status, 0);
        // No payload, even a broken one, may produce output.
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
    // settings.json under cfg is a link to the file in dotfiles.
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
    // The hooks landed in the link's target, next to the existing key.
    const auto doc = json::parse(readText(dotfiles));
    EXPECT_EQ(doc["theme"], "dark");
    // One hook entry for each event ClaudeSettings gives when no version is known.
    EXPECT_EQ(doc["hooks"].size(), ClaudeSettings::eventsFor(std::nullopt).size());
    // An unknown subcommand fails.
    EXPECT_NE(run({hookProgram(), "no-such-command"}, env).status, 0);
}

// The app, the agent hook and the setup script place the shared folder by one rule, the home the user
// database records, so they agree even when $HOME points elsewhere, as after `sudo -E`. The agent's
// settings and .zshrc stay where the agent and zsh look for them: under $HOME.
TEST(SharedFolder, TheHooksWriteWhereTheAppReadsWhateverHomeSays)
{
    // account is the home the user database records; elsewhere is only ever $HOME.
    TempDir account;
    TempDir elsewhere;
    const std::string shared = account.path().string() + "/.ferrovel";
    // Claude Code has run under both homes.
    for (const TempDir* home : {&account, &elsewhere})
        std::filesystem::create_directory(home->path() / ".claude");
    // The first pass sets HOME to the recorded home, the second to the other one.
    for (const std::string& home : {account.path().string(), elsewhere.path().string()}) {
        SCOPED_TRACE("HOME=" + home);
        const auto env = environmentWithHome(account.path().string(), home);
        // The helper prints the events path the app reads, which must be under the recorded home
        // both times.
        const auto app = run({FERROVEL_TEST_FILES_HELPER, "events"}, env);
        ASSERT_EQ(app.status, 0) << app.err;
        EXPECT_EQ(app.out, shared + "/events.ndjson\n");

        // On the first pass the file may not exist yet; readText then gives "" and the count is 0.
        const auto before = linesOf(readText(shared + "/events.ndjson")).size();
        const auto setup = run({script()}, env);
        ASSERT_EQ(setup.status, 0) << setup.err;
        EXPECT_TRUE(exists(shared + "/setup.json"));
        // .zshrc under $HOME must source the file from the shared folder under the recorded home.
        EXPECT_NE(readText(home + "/.zshrc").find(shared + "/ferrovel.zsh"), std::string::npos);
        EXPECT_TRUE(exists(home + "/.claude/settings.json"));

        const auto hook = run({hookProgram()}, env,
            R"({"session_id":"s1","cwd":"/p","hook_event_name":"SessionStart","source":"startup"})");
        EXPECT_EQ(hook.status, 0);
        EXPECT_EQ(linesOf(readText(shared + "/events.ndjson")).size(), before + 4)
            << "the setup's three lines and the hook's one, in the file the app reads";
    }
    // No shared folder appeared under the home that was only $HOME.
    EXPECT_FALSE(exists(elsewhere.path().string() + "/.ferrovel"));
}

TEST(SetupScript, AFifoInPlaceOfAFileItEditsIsRefusedWithoutWaiting)
{
    for (const std::string name : {".bashrc", ".zshrc", ".claude/settings.json"}) {
        SCOPED_TRACE(name);
        TempDir home;
        const std::string dir = home.path().string();
        ::mkdir((dir + "/.claude").c_str(), 0700);
        const std::string fifo = dir + "/" + name;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // A read of the FIFO would wait for a writer until the guard ends the script.
        const auto result = run({shareDir() + "/setup/install.sh"}, userEnvironment(dir), {}, 30000);
        // Status 1, not the guard's 137, shows the script refused before reading the FIFO.
        EXPECT_EQ(result.status, 1) << result.err;
        // The message names the full path of the refused file.
        EXPECT_NE(result.err.find(fifo + ": it is not a regular file"), std::string::npos) << result.err;
        struct stat st
        {
        };
        ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
    }
}

TEST(HookProgram, NeverWritesThroughALinkNorWaitsOnAFifo)
{
    // The first three kinds replace the events file; the last leaves it alone and makes the
    // transcript a FIFO.
    for (const std::string kind : {"link", "fifo", "folder", "transcript-fifo"}) {
        SCOPED_TRACE(kind);
        TempDir home;
        const std::string dir = home.path().string();
        const std::string bashrc = dir + "/.bashrc";
        writeText(bashrc, "export A=1\n");
        const std::string events = dir + "/.ferrovel/events.ndjson";
        ::mkdir((dir + "/.ferrovel").c_str(), 0700);
        if (kind == "link") {
            ASSERT_EQ(::symlink(bashrc.c_str(), events.c_str()), 0);
        } else if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(events.c_str(), 0600), 0);
        } else if (kind == "folder") {
            ASSERT_EQ(::mkdir(events.c_str(), 0700), 0);
        }
        const std::string transcript = dir + "/transcript.jsonl";
        if (kind == "transcript-fifo") {
            ASSERT_EQ(::mkfifo(transcript.c_str(), 0600), 0);
        }
        const std::string payload = R"({"session_id":"s1","cwd":"/p","hook_event_name":"UserPromptSubmit",)"
                                    R"("prompt":"go","transcript_path":")"
            + transcript + "\"}";
        // The 30 s guard turns a hook blocked on a FIFO into a 137 failure.
        const auto result = run({hookProgram()}, userEnvironment(dir), payload, 30000);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(result.out.empty() && result.err.empty()) << result.err;
        // In the link case the hook must not have appended through the link into .bashrc.
        EXPECT_EQ(readText(bashrc), "export A=1\n");
        if (kind == "transcript-fifo") {
            // Only here is the events file a regular file, so exactly one line must be there.
            EXPECT_EQ(linesOf(readText(events)).size(), 1u) << "the line still goes out, without a title";
        }
    }
}

TEST(HookProgram, EditsBackUpTheFileRefuseDanglingLinksAndReportForeignLines)
{
    TempDir home;
    const std::string dir = home.path().string();
    const auto env = userEnvironment(dir, {"CLAUDE_CONFIG_DIR=" + dir + "/cfg"});

    // A dangling link stays as it is, for both files.
    ::mkdir((dir + "/cfg").c_str(), 0700);
    // Both links point into a dotfiles folder that does not exist.
    ASSERT_EQ(::symlink((dir + "/dotfiles/settings.json").c_str(), (dir + "/cfg/settings.json").c_str()), 0);
    ASSERT_EQ(::symlink((dir + "/dotfiles/zshrc").c_str(), (dir + "/.zshrc").c_str()), 0);
    for (const auto& argv : std::vector<std::vector<std::string>> {{hookProgram(), "install-claude"},
             {hookProgram(), "install-zsh", dir + "/.zshrc", "/h/.ferrovel/ferrovel.zsh"}}) {
        SCOPED_TRACE(argv[1]);
        const auto result = run(argv, env);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("symbolic link that leads to no file"), std::string::npos) << result.err;
    }
    // Neither command created the missing target.
    EXPECT_FALSE(exists(dir + "/dotfiles"));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat((dir + "/.zshrc").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    // .zshrc is backed up before each edit, and lines the user put inside our block are reported.
    const std::string rc = dir + "/zshrc-real";
    const std::string original = "export EDITOR=vi\n";
    writeText(rc, original);
    ASSERT_EQ(run({hookProgram(), "install-zsh", rc, "/h/.ferrovel/ferrovel.zsh"}, env).status, 0);
    // The backup holds the file as it was before the block went in.
    EXPECT_EQ(readText(rc + ".ferrovel-backup"), original);
    std::string withBlock = readText(rc);
    // insert changes withBlock in place and returns it, so mine is the file with a user line
    // placed just before the closing marker.
    const std::string mine = withBlock.insert(withBlock.find("# <<< ferrovel"), "alias gs='git status'\n");
    writeText(rc, mine);
    const auto removed = run({hookProgram(), "uninstall-zsh", rc}, env);
    ASSERT_EQ(removed.status, 0) << removed.err;
    // The foreign line is reported on stdout, not stderr.
    EXPECT_NE(removed.out.find("held lines Ferrovel did not write"), std::string::npos) << removed.out;
    // The whole block, the user's line included, is removed, leaving the original text.
    EXPECT_EQ(readText(rc), original);
    // The backup taken before uninstalling holds the file with the foreign line.
    EXPECT_EQ(readText(rc + ".ferrovel-backup"), mine);
}

TEST(HookProgram, DeeplyNestedSettingsAreRefusedAndLeftAsTheyAre)
{
    TempDir home;
    const std::string dir = home.path().string();
    const std::string settingsPath = dir + "/.claude/settings.json";
    // Two depths, both refused; depth 3 would give {"a":[[[]]]}.
    for (const std::size_t depth : {std::size_t {4000}, std::size_t {100000}}) {
        SCOPED_TRACE(depth);
        const std::string deep = "{\"a\":" + std::string(depth, '[') + std::string(depth, ']') + "}\n";
        writeText(settingsPath, deep);
        const auto result = run({hookProgram(), "install-claude"}, userEnvironment(dir));
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("levels deep"), std::string::npos) << result.err;
        EXPECT_EQ(readText(settingsPath), deep);
        // A refused file leaves no backup behind.
        EXPECT_FALSE(exists(settingsPath + ".ferrovel-backup"));
    }
}
