// The fish hook in a real interactive fish on a pseudo-terminal, in a temporary home whose config.fish
// loads it from the block the setup script adds; its JSON escaping, byte for byte; and the block itself.

#include "ShellTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrovel;
using namespace ferrovel::test;

namespace {

const std::vector<std::string> fish = {"/usr/bin/fish", "-i"};

struct Home : ShellHome
{
    // `before` goes above the block the setup script adds, `after` below it. The prompt shows the
    // pipestatus fish hands it, so that a test can see the hook left it alone.
    explicit Home(const std::string& before, const std::string& after = {})
        : ShellHome(".config/fish/config.fish")
    {
        // A fish that has run before: a first start would set python to work on completions from the
        // manual pages, in the background, for minutes.
        std::filesystem::create_directories(path(".local/share/fish/generated_completions"));
        install("set -g fish_greeting\n"
                "function fish_prompt\n    printf '(%s)"
                + std::string(ZshSession::prompt) + "' \"$pipestatus\"\nend\n" + before,
            after);
    }
    std::string config() const { return rc(); }
};

// What the hook must write for `text` within `budget` bytes: the JSON form of the longest prefix of
// characters that fits.
std::string reference(const std::string& text, std::size_t budget)
{
    std::string out;
    for (const auto& c : charactersOf(text)) {
        const std::string unit = escaped(c);
        if (out.size() + unit.size() > budget)
            break;
        out += unit;
    }
    return out;
}

} // namespace

TEST(FishHook, EachCommandLineGivesOneStartAndOneStop)
{
    // The user's own handlers, beside the hook; an alias onto a skipped program; a program the user
    // keeps off the board.
    const std::string mine = "function mine_pre --on-event fish_preexec\n"
                             "    printf 'pre:%s\\n' $argv >>~/mine.log\n"
                             "end\n"
                             "function mine_post --on-event fish_postexec\n"
                             "    printf 'post:%s:%s\\n' $status \"$pipestatus\" >>~/mine.log\n"
                             "end\n";
    Home home(mine, "set -g FERROVEL_SKIP mytool\nfunction mytool; end\nalias lv='less --version'\n");
    const std::string fake = R"({"v":1,"ts":1,"src":"shell","id":"fake","event":"stop","exit":0})";
    const std::string sub = home.path("sub dir \xC3\xA9");
    ::mkdir(sub.c_str(), 0700);
    // What is typed (Enter inside quotes continues the line) and what the line must hold. (fish keeps
    // tabs and other control characters out of its command line, even pasted; the escaping test has
    // them.)
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"true", {"true", 0}},
        {"false", {"false", 1}},
        {"sleep 0.2", {"sleep 0.2", 0}},
        {"fish -N -c 'exit 42'", {"fish -N -c 'exit 42'", 42}},
        {"echo \"status:$status:\"", {"echo \"status:$status:\"", 0}},
        {R"(echo "say \"hi\", it's a \\ back\\slash" 'and \'this\'')",
            {R"(echo "say \"hi\", it's a \\ back\\slash" 'and \'this\'')", 0}},
        {"echo 'first\rsecond'", {"echo 'first\nsecond'", 0}},
        {"echo 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'",
            {"echo 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'", 0}},
        {"echo 'x\r" + fake + "'", {"echo 'x\n" + fake + "'", 0}},
        // One line, one run, whatever it holds.
        {"echo a | cat; and false; or fish -N -c 'exit 3'",
            {"echo a | cat; and false; or fish -N -c 'exit 3'", 3}},
        {"for i in 1 2; true; end; true | false", {"for i in 1 2; true; end; true | false", 1}},
        {"true | false | true", {"true | false | true", 0}},
        {"begin; false; end && true || echo x", {"begin; false; end && true || echo x", 0}},
        {"cd '" + sub + "'", {"cd '" + sub + "'", 0}},
        {"pwd", {"pwd", 0, sub}},
        {"cd", {"cd", 0}},
        // Nothing ran: an empty line, blanks, a comment.
        {"", {}},
        {"   ", {}},
        {"# a note", {}},
        // Interactive programs and the user's own additions leave no trace.
        {"less --version >/dev/null", {}},
        {"true; and python3 </dev/null", {}},
        {"mytool", {}},
        {"lv >/dev/null", {}},
        // Kept out of history: the program's name only.
        {" echo hidden-token", {"echo", 0}},
        {" TOKEN=abc true --token abc", {"true", 0}},
        {" env TOKEN=abc true | cat; and true 'x y'", {"true", 0}},
        {"  env A=1 nice -n 1 /bin/echo --password=s3cret-2", {"echo", 0}},
        {"  begin; false s3cret-5; end; or /bin/false s3cret-6", {"false", 1}},
        {" 'true' -H 'Authorization: Bearer s3cret-4' | cat", {"true", 0}},
        // (set passes the status before it along.)
        {" set -x TOKEN s3cret-7", {"set", 0}},
        // The switch.
        {"set -g FERROVEL_HOOK_OFF 1", {"set -g FERROVEL_HOOK_OFF 1", 0}},
        {"true off", {}},
        {"set -e FERROVEL_HOOK_OFF", {}},
        {"true on", {"true on", 0}},
    };

    ZshSession shell(home.env(), {}, fish);
    // A private session keeps every line out of history.
    ZshSession other(home.env(), {}, {"/usr/bin/fish", "--private", "-i"});
    const auto expected = typeAll(shell, typed);
    ASSERT_TRUE(other.type("true one"));
    ASSERT_TRUE(other.type("false two"));
    EXPECT_NE(shell.screen().find("status:42:"), std::string::npos) << "the hook left $status alone";
    EXPECT_NE(shell.screen().find("(0 1 0)<fv-ready>"), std::string::npos) << "and $pipestatus";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(other.exit(), 1) << "exit after false; leaving is not recorded";

    const auto events = home.shellEvents();
    ASSERT_FALSE(events.empty());
    std::vector<Event> mineEvents, theirs;
    std::set<std::string> sessions;
    for (const auto& e : events) {
        sessions.insert(sessionOf(e));
        (sessionOf(e) == sessionOf(events.front()) ? mineEvents : theirs).push_back(e);
    }
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(runsOf(mineEvents), expected);
    EXPECT_EQ(runsOf(theirs), (std::vector<CommandRun> {{"true", 0}, {"false", 1}}));
    runsOf(events); // ids unique across both shells
    EXPECT_EQ(modeOf(home.events()), 0600u);
    EXPECT_EQ(readText(home.events()).find("s3cret"), std::string::npos) << "a kept-out line's arguments";
    EXPECT_EQ(readText(home.path(".ferrovel/ferrovel.fish")), readText(shareDir() + "/setup/ferrovel.fish"));

    // The user's handlers saw every line, skipped ones too, with the command's own status.
    const auto log = readText(home.path("mine.log"));
    for (const char* seen : {"pre:false\npost:1:1\n", "pre:true | false | true\npost:0:0 1 0\n",
             "pre:less --version >/dev/null\npost:0:0\n", "pre:true off\npost:0:0\n"})
        EXPECT_NE(log.find(seen), std::string::npos) << seen << " in\n" << log;
}

TEST(FishHook, KeepsToItselfAmongTheUsersFunctions)
{
    // Functions named like the builtins the hook uses or the program it runs once, and odd settings of
    // the user's, must not change what it does.
    const std::string hostile = "function math; echo 7; end\n"
                                "function contains; return 0; end\n"
                                "function date; echo 1; end\n"
                                "set -g IFS ''\n"
                                "set -gx LC_ALL C\n";
    Home home(hostile);
    ZshSession shell(home.env(), {}, fish);
    const auto expected = typeAll(shell,
        {
            {"true", {"true", 0}},
            {"echo \"a b\" \xC3\xA9", {"echo \"a b\" \xC3\xA9", 0}},
            {"false", {"false", 1}},
        });
    EXPECT_EQ(shell.exit(), 1);
    EXPECT_EQ(runsOf(home.shellEvents()), expected);
    for (const char* noise : {"fish:", "error", "Error"})
        EXPECT_EQ(shell.screen().find(noise), std::string::npos) << noise << " in " << shell.screen();
}

TEST(FishHook, ClosingTheTerminalStopsTheRunningCommandAsSignalled)
{
    Home home("");
    ZshSession shell(home.env(), {}, fish);
    hangUpWhileSleeping(shell);
    EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"sleep 30", 129}}));

    // A line that leaves the shell itself ends with its own status.
    Home leaving("");
    ZshSession second(leaving.env(), {}, fish);
    ASSERT_TRUE(second.send("fish -N -c 'exit 5'; exit\r"));
    EXPECT_TRUE(waitUntil([&] {
        const auto text = readText(leaving.events());
        return text.find("\"src\":\"shell\"") != text.rfind("\"src\":\"shell\"");
    }));
    second.hangUp();
    EXPECT_EQ(runsOf(leaving.shellEvents()), (std::vector<CommandRun> {{"fish -N -c 'exit 5'; exit", 5}}));
}

TEST(FishHook, ForksNothingPerCommand)
{
    if (!exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed";
    Home home("");
    const std::string log = home.path("strace.log");
    ZshSession shell(
        home.env(), {"/usr/bin/strace", "-f", "-qq", "-e", "trace=fork,vfork,clone,clone3", "-o", log}, fish);
    // fish starts threads of its own (command substitutions are read by one); only a new process counts.
    const auto forks = [&] {
        std::size_t n = 0;
        for (const auto& line : linesOf(readText(log)))
            n += line.find("resumed>") == std::string::npos && line.find("CLONE_THREAD") == std::string::npos;
        return n;
    };
    const auto before = forks();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(shell.type(i % 2 ? "true" : ": \"caf\xC3\xA9\" 'x' | true; and test -n x"));
    EXPECT_EQ(forks(), before) << "builtins ran, so any fork is the hook's";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(runsOf(home.shellEvents()).size(), 20u);
}

TEST(FishHook, LongCommandsKeepTheLongestPrefixThatFits)
{
    // fish inserts a paste one character at a time, redrawing the line each time: 100,000 characters
    // would take it most of an hour. A key binding puts the whole line in at once, as a paste tool
    // does, and runs it.
    Home home("", "bind \\cx 'commandline -r -- (string collect -N < ~/line.txt); commandline -f execute'\n");
    ZshSession shell(home.env(), {}, fish);
    const std::vector<std::pair<const char*, std::vector<std::string>>> kinds = {
        {"quotes", {"\""}},
        {"backslashes", {"\\\\"}},
        {"mix", {"\"", "\\\\", "\xC3\xA9", "a", "\xE6\x97\xA5", "\xF0\x9F\x9A\x82"}},
    };
    std::vector<CommandRun> expected;
    for (const auto& [name, units] : kinds) {
        for (const std::size_t count : {std::size_t {3000}, std::size_t {100000}}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(count));
            std::string line = ": '";
            for (std::size_t i = 0; i < count; ++i)
                line += units[i % units.size()];
            line += "'";
            writeText(home.path("line.txt"), line);
            ASSERT_TRUE(shell.send("\x18") && shell.waitForPrompt()) << "the shell died or hung";
            expected.push_back({longestPrefix(line, 2800).first, 0});
        }
    }
    ASSERT_TRUE(shell.type("echo alive"));
    expected.push_back({"echo alive", 0});
    EXPECT_EQ(shell.exit(), 0);
    const auto runs = runsOf(home.shellEvents());
    ASSERT_EQ(runs.size(), expected.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const auto& [got, want] = std::pair(runs[i].cmd, expected[i].cmd);
        const auto diff = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
        EXPECT_EQ(got, want) << "command " << i << ": " << got.size() << " bytes, expected " << want.size()
                             << ", first difference at " << (diff.first - got.begin());
        EXPECT_EQ(runs[i].exit, 0);
    }
}

TEST(FishHook, EscapesAndCutsTextToTheLongestPrefixThatFits)
{
    // Chosen cases first (cuts inside an escape pair, inside \u00XX, inside a character, on an invalid
    // byte), then random texts, long ones too. Seeded: every run checks the same texts. fish holds no NUL.
    std::vector<std::pair<std::string, std::size_t>> cases = {
        {"plain ascii", 2800},
        {R"("hi" \ back\\slash)", 2800},
        {"tab\there\nnew\r\x01\x1b[0m\x1f\x7f", 2800},
        {"\xC3\xA9 \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82", 2800},
        {"bad \xff byte, cut \xE6\x97 sequence, lone \x80, overlong \xC0\xAF, surrogate \xED\xA0\x80", 2800},
        {"private use \xEF\x9B\xBF and \xEF\x98\x80 kept", 2800},
        {"\\u0041 stays text", 2800},
        {"\n\nends in newlines\n\n", 2800},
        {std::string(2799, 'a') + "\"b", 2800},
        {std::string(2798, 'a') + "\\\\b", 2800},
        {std::string(2797, 'a') + "\x01zz", 2800},
        {std::string(2799, 'a') + "\xE6\x97\xA5", 2800},
        {std::string(2798, 'a') + "\xEF\x9B\xBF", 2800},
        {std::string(2798, 'a') + "\xff" + "b", 2800},
        {std::string(3000, '\\'), 2800},
        {std::string(3000, '"') + "x", 2801},
        {std::string(5000, '\x1f'), 1024},
        {std::string(10, 'x'), 3},
        {"", 0},
    };
    std::mt19937 random(20240611);
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const std::vector<std::string> pieces = {"\"", "\\", "\n", "\t", "\r", "\x01", "\x1f", "\x7f", "\xC3\xA9",
        "\xE6\x97\xA5", "\xF0\x9F\x9A\x82", "\xC2\x80", "\xEF\xBF\xBF", "\xEF\x9B\xBF", "\xff", "\x80",
        "\xbf", "\xC0\xAF", "\xE6\x97", "\xF0\x9F\x9A", "\xC3", "\xED\xA0\x80", "$", "'", "%", "`", "u0041"};
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t shape = below(10);
        const std::size_t length = shape < 6 ? below(40) : shape < 9 ? below(3000) : 3000 + below(20000);
        std::string text;
        while (text.size() < length)
            text += below(3) == 0 ? pieces[below(static_cast<std::uint32_t>(pieces.size()))]
                                  : std::string(1, static_cast<char>(' ' + below(95)));
        cases.emplace_back(text, below(2) ? 2800 : below(3001));
    }
    TempDir dir;
    const std::string base = dir.path().string();
    std::string budgets;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        writeText(base + "/in." + std::to_string(i + 1), cases[i].first);
        budgets += std::to_string(cases[i].second) + "\n";
    }
    writeText(base + "/budgets", budgets);
    const std::string driver = "source " + shareDir()
        + "/setup/ferrovel.fish\n"
          "set -l i 0\n"
          "for budget in (string split \\n -- (string collect < $argv[1]/budgets))\n"
          "    set i (math $i + 1)\n"
          "    set -l text (string collect -N < $argv[1]/in.$i)\n"
          "    _ferrovel_json \"$text\" $budget\n"
          "    builtin printf '%s' $_ferrovel_reply >$argv[1]/out.$i\n"
          "end\n";
    writeText(base + "/driver.fish", driver);
    for (const std::string locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        SCOPED_TRACE(locale);
        const auto result = run({"/usr/bin/fish", "-N", "-i", base + "/driver.fish", base},
            {"HOME=" + base, "PATH=/usr/bin:/bin", locale, "TERM=dumb"});
        ASSERT_EQ(result.status, 0) << result.err;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const std::string out = readText(base + "/out." + std::to_string(i + 1));
            const auto& [text, budget] = cases[i];
            ASSERT_EQ(out, reference(text, budget)) << "case " << i << ", budget " << budget;
            ASSERT_TRUE(nlohmann::json::accept("\"" + out + "\"")) << "case " << i;
        }
    }
}

TEST(FishHook, WritesOnlyARegularEventsFileAndSaysNothing)
{
    for (const std::string kind : {"link", "fifo", "folder", "missing"}) {
        SCOPED_TRACE(kind);
        Home home("");
        const std::string bashrc = home.path(".bashrc");
        writeText(bashrc, "export A=1\n");
        std::remove(home.events().c_str());
        if (kind == "link") {
            ASSERT_EQ(::symlink(bashrc.c_str(), home.events().c_str()), 0);
        } else if (kind == "fifo") {
            ASSERT_EQ(::mkfifo(home.events().c_str(), 0600), 0);
        } else if (kind == "folder") {
            ASSERT_EQ(::mkdir(home.events().c_str(), 0700), 0);
        }
        ZshSession shell(home.env(), {}, fish);
        ASSERT_TRUE(shell.type("true")) << "the prompt came back";
        ASSERT_TRUE(shell.type("false"));
        EXPECT_EQ(shell.exit(), 1);
        EXPECT_EQ(readText(bashrc), "export A=1\n");
        for (const char* noise : {"fish:", "directory", "denied", "ferrovel", "rror"})
            EXPECT_EQ(shell.screen().find(noise), std::string::npos) << noise << " in " << shell.screen();
        if (kind == "missing") {
            // Made by the hook, the user's alone like the folder it is in.
            EXPECT_EQ(modeOf(home.events()), 0600u);
            EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"true", 0}, {"false", 1}}));
        }
    }
}

TEST(FishHook, StartsSayWhereTheShellRuns)
{
    for (const auto& c : termCases()) {
        SCOPED_TRACE(c.what);
        Home home("");
        ZshSession shell(home.env(c.env), {}, fish);
        const pid_t pid = shell.shellPid();
        ASSERT_TRUE(shell.type("true"));
        EXPECT_EQ(shell.exit(), 0);
        const auto events = home.shellEvents();
        ASSERT_EQ(events.size(), 2u);
        auto want = c.want;
        want.pid = pid;
        EXPECT_EQ(events[0].term, want);
        EXPECT_FALSE(events[1].term) << "only starts say where";
    }
}

TEST(FishHook, SetupAddsOneBlockToConfigFishAndUninstallTakesItOutExactly)
{
    const std::vector<std::optional<std::string>> originals
        = {std::nullopt, "", "set -gx EDITOR vi\nalias ll 'ls -l'", "# >>> not ours\nset -g fish_greeting\n"};
    for (const bool xdg : {false, true}) {
        for (const auto& original : originals) {
            SCOPED_TRACE(original.value_or("(no file)") + (xdg ? " in XDG_CONFIG_HOME" : ""));
            TempDir dir;
            const std::string home = dir.path().string();
            const std::string folder = xdg ? home + "/my config/fish" : home + "/.config/fish";
            const std::string config = folder + "/config.fish";
            if (original)
                writeText(config, *original);
            const auto env = userEnvironment(home,
                xdg ? std::vector<std::string> {"XDG_CONFIG_HOME=" + home + "/my config"}
                    : std::vector<std::string> {});
            for (int i = 0; i < 2; ++i) {
                const auto installed = run({shareDir() + "/setup/install.sh"}, env);
                ASSERT_EQ(installed.status, 0) << installed.err;
            }
            const std::string text = readText(config);
            EXPECT_EQ(text.find("# >>> ferrovel"), text.rfind("# >>> ferrovel"))
                << "one block after two runs";
            EXPECT_NE(text.find("test -r '" + home + "/.ferrovel/ferrovel.fish'; and builtin source '" + home
                          + "/.ferrovel/ferrovel.fish'\n"),
                std::string::npos)
                << text;
            EXPECT_EQ(modeOf(home + "/.ferrovel/ferrovel.fish"), 0600u);
            EXPECT_EQ(nlohmann::json::parse(readText(home + "/.ferrovel/setup.json"))["fish"], true);
            // The block loads the hook in a real fish.
            const auto loaded = run({"/usr/bin/fish", "-i", "-c", "functions -q _ferrovel_preexec"}, env);
            EXPECT_EQ(loaded.status, 0) << loaded.err;
            const auto removed = run({shareDir() + "/setup/install.sh", "--uninstall"}, env);
            ASSERT_EQ(removed.status, 0) << removed.err;
            EXPECT_EQ(exists(config), original.has_value());
            if (original) {
                EXPECT_EQ(readText(config), *original) << "byte for byte";
            }
            EXPECT_FALSE(exists(home + "/.ferrovel/ferrovel.fish"));
        }
    }
}

TEST(FishHook, SharesTheSkipListsWithTheZshAndBashHooks)
{
    // name=( words ) in zsh and bash; `set -g name \` and lines of words, each but the last ending in a
    // backslash, in fish.
    const auto list = [](const std::string& file, const std::string& name) {
        const auto text = readText(file);
        std::string body;
        if (const auto start = text.find(name + "=("); start != std::string::npos) {
            body = text.substr(start + name.size() + 2, text.find(')', start) - start - name.size() - 2);
        } else {
            const auto fishStart = text.find("set -g " + name + " \\\n");
            EXPECT_NE(fishStart, std::string::npos) << name << " in " << file;
            for (auto at = text.find('\n', fishStart) + 1; at < text.size();) {
                const auto end = text.find('\n', at);
                const std::string line = text.substr(at, end - at);
                const bool more = line.ends_with("\\");
                body += " " + (more ? line.substr(0, line.size() - 1) : line);
                at = end + 1;
                if (!more)
                    break;
            }
        }
        std::set<std::string> words;
        std::string word;
        for (const char c : body + " ") {
            if (c == ' ' || c == '\n') {
                if (!word.empty())
                    words.insert(word);
                word.clear();
            } else {
                word += c;
            }
        }
        return words;
    };
    for (const char* name : {"_ferrovel_skip_default", "_ferrovel_bare_default"}) {
        const auto zsh = list(shareDir() + "/setup/ferrovel.zsh", name);
        EXPECT_FALSE(zsh.empty());
        EXPECT_EQ(list(shareDir() + "/setup/ferrovel.bash", name), zsh) << name;
        EXPECT_EQ(list(shareDir() + "/setup/ferrovel.fish", name), zsh) << name;
    }
}
