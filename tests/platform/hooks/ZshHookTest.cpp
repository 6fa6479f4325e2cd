// The zsh hook in a real interactive zsh on a pseudo-terminal, installed by the setup script into a
// temporary home.

#include "ShellTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrovel;
using namespace ferrovel::test;

namespace {

// Prompts are counted by finding ZshSession::prompt in the output. PS1 is set to exactly that, and
// PS2 to something else, so continuation lines never count as finished commands.
struct Home : ShellHome
{
    // `before` goes above the block the setup script adds, `after` below it.
    explicit Home(const std::string& before, const std::string& after = {})
        : ShellHome(".zshrc")
    {
        install(std::string("PS1='") + ZshSession::prompt + "'\nPS2='<fv-more>'\n" + before, after);
    }
};

} // namespace

TEST(ZshHook, EachCommandGivesOneStartAndOneStop)
{
    // The tail, below the setup block, adds mytool to FERROVEL_SKIP and defines it as a no-op, so
    // typing it must leave no run.
    Home home("", "FERROVEL_SKIP+=(mytool)\nmytool() { : }\n");
    // A whole event line typed inside an argument. The hook must keep it within the real command's
    // text. If it reached the file as its own line, shellEvents would read a stop for id `fake`,
    // and runsOf would report a stop without a start.
    const std::string fake = R"({"v":1,"ts":1,"src":"shell","id":"fake","event":"stop","exit":0})";
    // What is typed (Ctrl-V makes the tab literal, \r inside quotes continues the line) and what the
    // line must hold.
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"true", {"true", 0}},
        {"false", {"false", 1}},
        {"sleep 0.2", {"sleep 0.2", 0}},
        {"(exit 42)", {"(exit 42)", 42}},
        {"print -r -- \"status:$?:\"", {"print -r -- \"status:$?:\"", 0}},
        {R"(print -r -- "say \"hi\", it's a \\ back\\slash")",
            {R"(print -r -- "say \"hi\", it's a \\ back\\slash")", 0}},
        {"print -r -- \"a\x16\tb\"", {"print -r -- \"a\tb\"", 0}},
        {"print -r -- 'first\rsecond'", {"print -r -- 'first\nsecond'", 0}},
        {"print -r -- 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'",
            {"print -r -- 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'", 0}},
        {"print -r -- 'x\r" + fake + "'", {"print -r -- 'x\n" + fake + "'", 0}},
        // Interactive programs and the user's own additions leave no trace.
        {"less --version >/dev/null", {}},
        {"python3 </dev/null", {}},
        {"mytool", {}},
        // The switch.
        {"FERROVEL_HOOK_OFF=1", {"FERROVEL_HOOK_OFF=1", 0}},
        {"true off", {}},
        {"unset FERROVEL_HOOK_OFF", {}},
        {"true on", {"true on", 0}},
    };

    ZshSession shell(home.env());
    // A second shell on the same home writes to the same events file, so the file mixes two
    // sessions.
    ZshSession other(home.env());
    std::vector<CommandRun> expected;
    // The same as typeAll but with ASSERT, so the first lost prompt ends the test.
    for (const auto& [keys, run] : typed) {
        ASSERT_TRUE(shell.type(keys)) << shell.screen();
        if (!run.cmd.empty())
            expected.push_back(run);
    }
    ASSERT_TRUE(other.type("true"));
    ASSERT_TRUE(other.type("false"));
    // The print line comes right after (exit 42), so the screen shows 42 only if the hook's own
    // work leaves $? as the typed command set it.
    EXPECT_NE(shell.screen().find("status:42:"), std::string::npos) << "the hook left $? alone";
    EXPECT_EQ(shell.exit(), 0);
    // `exit` with no argument leaves with the last status, which is 1 after false. The exit line
    // itself must add no run.
    EXPECT_EQ(other.exit(), 1) << "exit after false; leaving is not recorded";

    const auto events = home.shellEvents();
    std::vector<Event> mine, theirs;
    std::set<std::string> sessions;
    for (const auto& e : events) {
        // Split by session as sessionOf does. The first event's session counts as `shell`'s, since
        // `shell` typed everything before `other` typed anything.
        const auto session = e.id.substr(0, e.id.rfind('-'));
        sessions.insert(session);
        (session == events.front().id.substr(0, events.front().id.rfind('-')) ? mine : theirs).push_back(e);
    }
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(runsOf(mine), expected);
    EXPECT_EQ(runsOf(theirs), (std::vector<CommandRun> {{"true", 0}, {"false", 1}}));
    // Run only for its checks: ids must be unique across both shells together.
    runsOf(events); // ids unique across both shells
    // The hook must create the events file readable and writable by its owner alone.
    EXPECT_EQ(modeOf(home.events()), 0600u);
}

TEST(ZshHook, ALineKeptOutOfHistoryShowsOnlyItsProgram)
{
    // With hist_ignore_space set, a line starting with a space is recorded as its program alone.
    // Assignments, `env`, `nice` and its options, paths and quotes are dropped, a brace group
    // shows the program inside it, and a bare assignment shows as its name with `=`.
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"  export TOKEN=s3cret-1", {"export", 0}}, {"true kept", {"true kept", 0}},
        {"  env A=1 nice -n 1 /bin/echo --password=s3cret-2", {"echo", 0}},
        {"  SECRET=s3cret-3", {"SECRET=", 0}},
        {" 'true' -H 'Authorization: Bearer s3cret-4' | cat", {"true", 0}},
        {"  { /bin/false s3cret-5 }", {"false", 1}},
        {" true shown", {" true shown", 0}}, // typed before the option is set
    };
    // HISTFILE with inc_append_history writes each line to the history file as it is entered, so
    // the file can be searched after exit.
    Home home("", "HISTFILE=~/history SAVEHIST=100\nsetopt inc_append_history\n");
    ZshSession shell(home.env());
    // The last entry is typed first, before the option is set, so it is recorded as typed, leading
    // space included.
    ASSERT_TRUE(shell.type(typed.back().first));
    ASSERT_TRUE(shell.type("setopt hist_ignore_space"));
    std::vector<CommandRun> expected = {typed.back().second, {"setopt hist_ignore_space", 0}};
    for (std::size_t i = 0; i + 1 < typed.size(); ++i) {
        ASSERT_TRUE(shell.type(typed[i].first));
        expected.push_back(typed[i].second);
    }
    shell.exit();
    EXPECT_EQ(runsOf(home.shellEvents()), expected);
    EXPECT_EQ(readText(home.events()).find("s3cret"), std::string::npos);
    EXPECT_EQ(readText(home.dir.path().string() + "/history").find("s3cret"), std::string::npos)
        << "history kept the lines out as the user asked";
}

TEST(ZshHook, SurvivesHostileOptionsAndABrokenHookBeforeIt)
{
    // errexit ends an interactive shell at the first failing command, so that case only runs commands
    // that succeed; the broken hook runs without it.
    const std::string hostile = "setopt nounset errexit noclobber ksh_arrays sh_word_split\n"
                                "alias print='print -n XX' local=typeset\n";
    {
        // The hostile options and aliases come above the setup block, so the hook is loaded under
        // them.
        Home home(hostile);
        std::remove(home.events().c_str()); // noclobber must not stop the hook creating it
        ZshSession shell(home.env());
        ASSERT_TRUE(shell.type("true"));
        ASSERT_TRUE(shell.type("echo \"a b\""));
        EXPECT_EQ(shell.exit(), 0);
        EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"true", 0}, {"echo \"a b\"", 0}}));
    }
    {
        // The broken function goes ahead of everything precmd_functions already holds, and it
        // fails on an unset parameter after each command.
        Home home("",
            "broken() { : ${undefined_in_broken_hook:?this hook fails} }\n"
            "precmd_functions=(broken $precmd_functions)\n");
        ZshSession shell(home.env());
        ASSERT_TRUE(shell.type("true"));
        ASSERT_TRUE(shell.type("false"));
        ASSERT_TRUE(shell.type("print -r -- \"after:$?:\""));
        // $? after false is still 1 when the next line expands it, although the broken function
        // ran in between.
        EXPECT_NE(shell.screen().find("after:1:"), std::string::npos);
        shell.exit();
        EXPECT_EQ(runsOf(home.shellEvents()),
            (std::vector<CommandRun> {{"true", 0}, {"false", 1}, {"print -r -- \"after:$?:\"", 0}}));
    }
}

TEST(ZshHook, ClosingTheTerminalStopsTheRunningCommandAsSignalled)
{
    Home home("");
    ZshSession shell(home.env());
    hangUpWhileSleeping(shell);
    // The stop must carry 129, which is 128 plus SIGHUP's number, as zsh reports a command ended
    // by a signal.
    EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"sleep 30", 129}}));
}

TEST(ZshHook, ForksNothingPerCommand)
{
    if (!exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed";
    Home home("");
    const std::string log = home.dir.path().string() + "/strace.log";
    // strace follows every child (-f) and logs one line per fork, vfork or clone call. -qq keeps
    // attach and exit notes out, so the line count is the number of forks.
    ZshSession shell(
        home.env(), {"/usr/bin/strace", "-f", "-qq", "-e", "trace=fork,vfork,clone,clone3", "-o", log});
    const auto forks = [&] { return linesOf(readText(log)).size(); };
    // Counted after the first prompt, so the shell's start-up forks are left out.
    const auto before = forks();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(shell.type(i % 2 ? "true" : ": \"caf\xC3\xA9\" 'x'"));
    EXPECT_EQ(forks(), before) << "builtins ran, so any fork is the hook's";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(runsOf(home.shellEvents()).size(), 20u);
}

TEST(ZshHook, LongCommandsKeepTheLongestPrefixThatFits)
{
    Home home("");
    ZshSession shell(home.env());
    // Pasted, as a long JSON body usually arrives: the terminal brackets the paste, and zsh takes every
    // character of it literally (typing 100,000 keys one by one would take zsh minutes to redraw).
    const std::vector<std::pair<const char*, std::vector<std::string>>> kinds = {
        {"quotes", {"\""}},
        {"backslashes", {"\\"}},
        {"controls", {"\x01", "\x1b", "\t", "\x07"}},
        {"mix", {"\"", "\\", "\x02", "\xC3\xA9", "a", "\xE6\x97\xA5"}},
    };
    std::vector<CommandRun> expected;
    for (const auto& [name, units] : kinds) {
        // Each kind is pasted twice, at 3000 and at 100000 units, giving eight long lines.
        for (const std::size_t count : {std::size_t {3000}, std::size_t {100000}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(count));
            std::string line = ": '";
            for (std::size_t i = 0; i < count; ++i)
                line += units[i % units.size()];
            line += "'";
            // \x1b[200~ and \x1b[201~ are the bracketed paste markers, so zsh takes the text
            // between them as pasted.
            ASSERT_TRUE(shell.type("\x1b[200~" + line + "\x1b[201~")) << "the shell died or hung";
            // 2800 is the escaped budget the hook keeps for a command. With quotes, the leading `:
            // '` costs 3 bytes and each quote 2 more, so 1398 quotes fit in 2799 bytes; one more
            // would make 2801.
            expected.push_back({longestPrefix(line, 2800).first, 0});
        }
    }
    // A command after the long ones shows the shell still works and still records.
    ASSERT_TRUE(shell.type("print -r -- alive"));
    expected.push_back({"print -r -- alive", 0});
    EXPECT_EQ(shell.exit(), 0);
    // Compared one by one, with the place of the first difference: the texts are long.
    const auto runs = runsOf(home.shellEvents());
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& [got, want] = std::pair(runs[i].cmd, expected[i].cmd);
        // The offset of the first differing byte, reported because printing both texts would not
        // reveal it.
        const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
        EXPECT_EQ(got, want) << "command " << i << ": " << got.size() << " bytes, expected " << want.size()
                             << ", first difference at " << (diff.first - got.begin());
        EXPECT_EQ(runs[i].exit, 0);
    }
    for (const auto& raw : linesOf(readText(home.events())))
        EXPECT_LT(raw.size(), 4096u);
}

TEST(ZshHook, EscapingKeepsTheLongestPrefixOfRandomText)
{
    // Random texts, long ones too, through the hook's escaping in zsh, each decoded and compared with
    // the longest prefix of the text that fits the budget. Seeded: every run checks the same texts.
    TempDir dir;
    const std::string base = dir.path().string();
    std::mt19937 random(20240611);
    // Takes the generator's next value modulo n, giving 0 to n-1.
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const std::vector<std::string> pieces
        = {"\"", "\\", "\n", "\t", "\r", std::string(1, '\0'), "\x01", "\x1f", "\x7f", "\xC3\xA9",
            "\xE6\x97\xA5", "\xF0\x9F\x9A\x82", "\xC2\x80", "\xEF\xBF\xBF", "\xff", "\x80", "\xbf",
            "\xC0\xAF", "\xE6\x97", "\xF0\x9F\x9A", "\xC3", "\xED\xA0\x80", "$", "'", "%", "`", "u0041",
            // Forms beyond U+10FFFF, which the C library decodes but no JSON reader takes.
            "\xF4\x90\x80\x80", "\xF7\xBF\xBF\xBF", "\xF8\x88\x80\x80\x80", "\xFD\xBF\xBF\xBF\xBF\xBF"};
    constexpr int cases = 300;
    std::vector<std::string> texts;
    std::string budgets;
    std::vector<std::size_t> budgetOf;
    for (int i = 0; i < cases; ++i) {
        const std::uint32_t shape = below(10);
        // Six shapes in ten give under 40 bytes, three give under 3000, and one gives 3000 to
        // 22999.
        const std::size_t length = shape < 6 ? below(40) : shape < 9 ? below(3000) : 3000 + below(20000);
        std::string text;
        // Each step adds a piece one time in three, otherwise a printable ASCII byte from space to
        // '~' (95 values). A piece can carry the text past `length`.
        while (text.size() < length) {
            if (below(3) == 0)
                text += pieces[below(static_cast<std::uint32_t>(pieces.size()))];
            else
                text += static_cast<char>(' ' + below(95));
        }
        // Half the budgets are the hook's 2800, and the rest are anything from 0 to 3000.
        const std::size_t budget = below(2) ? 2800 : below(3001);
        texts.push_back(text);
        budgetOf.push_back(budget);
        budgets += std::to_string(budget) + "\n";
        // Files are numbered from 1 to match zsh's 1-based arrays in the driver.
        writeText(base + "/in." + std::to_string(i + 1), text);
    }
    writeText(base + "/budgets", budgets);
    // The driver sources the hook's script and reads the budgets file line by line through
    // mapfile. For each N it runs _ferrovel_json on in.N with its budget and writes REPLY to
    // out.N. $1 is the folder.
    const std::string driver = "zmodload zsh/mapfile\n"
                               "source "
        + shareDir()
        + "/setup/ferrovel.zsh\n"
          "typeset -a budgets=(${(f)mapfile[$1/budgets]})\n"
          "typeset -i i\n"
          "for (( i = 1; i <= $#budgets; i++ )); do\n"
          "  _ferrovel_json \"$mapfile[$1/in.$i]\" $budgets[i]\n"
          "  mapfile[$1/out.$i]=$REPLY\n"
          "done\n";
    writeText(base + "/driver.zsh", driver);
    // The same reference must hold in a UTF-8 locale, in the C locale, and with zsh's multibyte
    // option off.
    const std::vector<std::pair<std::string, std::string>> settings
        = {{"LC_ALL=C.UTF-8", "multibyte"}, {"LC_ALL=C", "multibyte"}, {"LC_ALL=C.UTF-8", "no_multibyte"}};
    for (const auto& [locale, option] : settings) {
        SCOPED_TRACE(locale + " " + option);
        // -f skips start-up files, so only the driver loads the hook. The folder given after the
        // command becomes $0, which the command passes on as the driver's $1.
        const auto result
            = run({"/usr/bin/zsh", "-f", "-i", "-o", option, "-c", "source $0/driver.zsh $0", base},
                {"HOME=" + base, "PATH=/usr/bin:/bin", locale, "TERM=dumb"});
        ASSERT_EQ(result.status, 0) << result.err;
        for (int i = 0; i < cases; ++i) {
            const std::string out = readText(base + "/out." + std::to_string(i + 1));
            const auto [kept, size] = longestPrefix(texts[i], budgetOf[i]);
            // Parsed without exceptions: invalid JSON gives a discarded value, which then fails
            // is_string.
            const auto decoded = nlohmann::json::parse("\"" + out + "\"", nullptr, false);
            ASSERT_TRUE(decoded.is_string()) << "case " << i << ": " << out.substr(0, 200);
            ASSERT_EQ(decoded.get<std::string>(), kept) << "case " << i << " budget " << budgetOf[i];
            // The raw size must equal the reference's escaped size, so the output must be exactly
            // that escaped form, not just decode to the same text.
            ASSERT_EQ(out.size(), size) << "case " << i;
        }
    }
}

TEST(ZshHook, WritesOnlyARegularEventsFileAndSaysNothing)
{
    // Before the shell starts, the events path is made a symlink to .bashrc, a fifo or a folder.
    // The hook must write through none of them, must let the prompt come back, and must print no
    // error.
    for (const std::string kind : {"link", "fifo", "folder"}) {
        SCOPED_TRACE(kind);
        Home home("");
        const std::string bashrc = home.dir.path().string() + "/.bashrc";
        writeText(bashrc, "export A=1\n");
        std::remove(home.events().c_str());
        if (kind == "link") {
            ASSERT_EQ(::symlink(bashrc.c_str(), home.events().c_str()), 0);
        } else if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(home.events().c_str(), 0600), 0);
        } else {
            ASSERT_EQ(::mkdir(home.events().c_str(), 0700), 0);
        }
        ZshSession shell(home.env());
        ASSERT_TRUE(shell.type("true")) << "the prompt came back";
        ASSERT_TRUE(shell.type("false"));
        // Exit status 1 follows the final false, showing the shell went on running its lines.
        EXPECT_EQ(shell.exit(), 1);
        EXPECT_EQ(readText(bashrc), "export A=1\n");
        for (const char* noise : {"sysopen", "directory", "denied", "ferrovel"})
            EXPECT_EQ(shell.screen().find(noise), std::string::npos) << noise << " in " << shell.screen();
    }
}

TEST(ZshHook, KeepsFollowingTheEventsFileWhateverTakesItsPlaceBetweenCommands)
{
    // The shell holds the file open between commands. Whatever happens to the path meanwhile, the next line
    // goes to the regular file that is there now (created afresh when none is), or nowhere when the path
    // is anything else; the old file is let go, and no program the shell runs inherits the descriptor.
    const std::pair<const char*, bool> cases[] = {
        {"removed", true},
        {"renamed away", true},
        {"replaced", true},
        {"link", false},
        {"fifo", false},
        {"folder", false},
    };
    for (const auto& [change, written] : cases) {
        SCOPED_TRACE(change);
        Home home("");
        const std::string events = home.events();
        const std::string bashrc = home.path(".bashrc");
        writeText(bashrc, "export A=1\n");
        ZshSession shell(home.env());
        // ls runs as a child of the shell and lists its own descriptors. None of them may point at
        // the events file.
        ASSERT_TRUE(shell.type("ls -l /proc/self/fd >~/fds"));
        EXPECT_EQ(readText(home.path("fds")).find("events"), std::string::npos) << readText(home.path("fds"));
        // The line count so far, compared with the renamed file at the end.
        const std::size_t linesBefore = linesOf(readText(events)).size();
        const std::string what = change;
        if (what == "renamed away") {
            ASSERT_EQ(::rename(events.c_str(), (events + ".1").c_str()), 0);
        } else if (what == "replaced") {
            writeText(events + ".new", "");
            ASSERT_EQ(::rename((events + ".new").c_str(), events.c_str()), 0);
        } else {
            // `removed` takes this branch too, with nothing made in its place.
            ASSERT_EQ(std::remove(events.c_str()), 0);
            const int made = what == "link" ? ::symlink(bashrc.c_str(), events.c_str())
                : what == "fifo"            ? ::mkfifo(events.c_str(), 0600)
                : what == "folder"          ? ::mkdir(events.c_str(), 0700)
                                            : 0;
            ASSERT_EQ(made, 0);
        }
        ASSERT_TRUE(shell.type("false")) << "the prompt came back";
        ASSERT_TRUE(shell.type("true last"));
        // What the shell holds open of the folder now: the file at the path, or nothing.
        std::vector<std::string> held;
        // The shell's own descriptor links. A descriptor still open on a renamed or removed file
        // shows a different target and fails the comparison below.
        const std::string fds = "/proc/" + std::to_string(shell.shellPid()) + "/fd";
        for (const auto& fd : std::filesystem::directory_iterator(fds)) {
            std::error_code error;
            // Errors are ignored: a descriptor that vanishes meanwhile gives an empty target and
            // is skipped.
            const auto target = std::filesystem::read_symlink(fd.path(), error).string();
            if (target.find("/.ferrovel/") != std::string::npos)
                held.push_back(target);
        }
        EXPECT_EQ(held, written ? std::vector<std::string> {events} : std::vector<std::string> {});
        EXPECT_EQ(shell.exit(), 0);
        EXPECT_EQ(readText(bashrc), "export A=1\n");
        for (const char* noise : {"sysopen", "syswrite", "directory", "denied", "ferrovel"})
            EXPECT_EQ(shell.screen().find(noise), std::string::npos) << noise << " in " << shell.screen();
        if (written) {
            // Only the two commands after the change appear, since every written case starts with
            // a fresh or empty file.
            EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"false", 1}, {"true last", 0}}));
        }
        if (what == "renamed away") {
            EXPECT_EQ(linesOf(readText(events + ".1")).size(), linesBefore)
                << "nothing more went to the old file";
        }
    }
}

TEST(ZshHook, StaysQuietOnceTheProgramIsGone)
{
    // app-path: what the installed app recorded of itself; none in a build-tree run.
    const std::pair<const char*, bool> cases[] = {
        {nullptr, true},
        {"/bin/sh", true},
        {"/opt/removed/bin/ferrovel", false},
    };
    for (const auto& [app, recorded] : cases) {
        SCOPED_TRACE(app ? app : "no app-path");
        Home home("");
        if (app)
            writeText(
                home.dir.path().string() + "/.ferrovel/app-path", app); // no newline, as the app writes it
        ZshSession shell(home.env());
        ASSERT_TRUE(shell.type("true"));
        EXPECT_EQ(shell.exit(), 0);
        // `true` gives a start and a stop, two events, or no events at all when the recorded
        // program is gone.
        EXPECT_EQ(home.shellEvents().size(), recorded ? 2u : 0u);
        // Going quiet must not print anything about app-path either.
        EXPECT_EQ(shell.screen().find("app-path"), std::string::npos) << shell.screen();
    }
}

TEST(ZshHook, StartsSayWhereTheShellRuns)
{
    for (const auto& c : termCases()) {
        SCOPED_TRACE(c.what);
        Home home("");
        auto env = home.env();
        env.insert(env.end(), c.env.begin(), c.env.end());
        ZshSession shell(env);
        // The pid is read before any command, since the expected info carries the shell's own pid.
        const pid_t pid = shell.shellPid();
        ASSERT_TRUE(shell.type("true"));
        EXPECT_EQ(shell.exit(), 0);
        const auto events = home.shellEvents();
        ASSERT_EQ(events.size(), 2u);
        auto want = c.want;
        want.pid = pid;
        // The start must match the case's expectation exactly, pid included.
        EXPECT_EQ(events[0].term, want);
        EXPECT_FALSE(events[1].term) << "only starts say where";
    }
}
