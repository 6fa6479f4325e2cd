// The bash hook in a real interactive bash on a pseudo-terminal, in a temporary home whose .bashrc
// sources it, beside the prompt tools people run; and its JSON escaping, byte for byte.

#include "ShellTestSupport.h"

#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace ferrovel;
using namespace ferrovel::test;

namespace {

const std::vector<std::string> bash = {"/bin/bash", "-i"};

struct Home : ShellHome
{
    // `before` goes above the block the setup script adds, `after` below it.
    explicit Home(const std::string& before, const std::string& after = {})
        : ShellHome(".bashrc")
    {
        install(std::string("PS1='") + ZshSession::prompt + "'\nPS2='<fv-more>'\n" + before, after);
    }
};

// A stand-in for a bash-preexec based prompt (Debian does not package bash-preexec), with its
// mechanisms: at the first prompt it reads the DEBUG trap from PROMPT_COMMAND (where bash shows it),
// takes that trap over as a preexec function, sets its own DEBUG trap and wraps PROMPT_COMMAND between
// its precmd runner and a marker that arms preexec for the next command line; preexec reads the line
// with `history 1` and skips the prompt's own commands.
const char* preexecStandIn = R"SH(
preexec_functions=() precmd_functions=() _sp_armed=
_sp_precmd() {
  local st=$?
  local f
  for f in "${precmd_functions[@]}"; do "$f" "$st"; done
  return $st
}
_sp_preexec() {
  [[ -n $_sp_armed ]] || return 0
  _sp_armed=
  [[ $BASH_COMMAND == _sp_* ]] && return 0
  local line f
  line=$(HISTTIMEFORMAT= builtin history 1)
  line=${line#*[0-9]  }
  for f in "${preexec_functions[@]}"; do "$f" "$line"; done
}
_sp_install() {
  if [[ -n $_sp_prior ]]; then
    eval "_sp_prior=${_sp_prior#trap -- }"
    eval "_sp_prior_trap() { ${_sp_prior% DEBUG}; }"
    preexec_functions=(_sp_prior_trap "${preexec_functions[@]}")
  fi
  trap '_sp_preexec' DEBUG
  PROMPT_COMMAND=$'_sp_precmd\n'"${PROMPT_COMMAND//$'_sp_prior=$(trap -p DEBUG)\n_sp_install'/}"$'\n_sp_armed=1'
  _sp_armed=1
}
PROMPT_COMMAND+=$'\n_sp_prior=$(trap -p DEBUG)\n_sp_install'
)SH";

} // namespace

TEST(BashHook, EachCommandGivesOneStartAndOneStop)
{
    // A PROMPT_COMMAND string entry after ours is handed the command's status.
    Home home("", "FERROVEL_SKIP+=(mytool)\nmytool() { :; }\nPROMPT_COMMAND+=$'\\nhanded=$?'\n");
    const std::string fake = R"({"v":1,"ts":1,"src":"shell","id":"fake","event":"stop","exit":0})";
    const std::string sub = home.path("sub dir \xC3\xA9");
    ::mkdir(sub.c_str(), 0700);
    // What is typed (Ctrl-V makes the tab literal, \r inside quotes continues the line) and what the
    // line must hold.
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"true", {"true", 0}},
        {"false", {"false", 1}},
        {"sleep 0.2", {"sleep 0.2", 0}},
        {"(exit 42)", {"(exit 42)", 42}},
        {"echo \"status:$?:$handed:\"", {"echo \"status:$?:$handed:\"", 0}},
        {" (exit 4)", {" (exit 4)", 4}},
        {R"(echo "say \"hi\", it's a \\ back\\slash")", {R"(echo "say \"hi\", it's a \\ back\\slash")", 0}},
        {"echo \"a\x16\tb\"", {"echo \"a\tb\"", 0}},
        {"echo 'first\rsecond'", {"echo 'first\nsecond'", 0}},
        {"echo 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'",
            {"echo 'h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82'", 0}},
        {"echo 'x\r" + fake + "'", {"echo 'x\n" + fake + "'", 0}},
        // One line, one run, whatever it holds.
        {"echo a | cat && false || (exit 3)", {"echo a | cat && false || (exit 3)", 3}},
        {"for i in 1 2; do :; done; true | false", {"for i in 1 2; do :; done; true | false", 1}},
        {"echo x y >/dev/null; echo \"_=$_\"", {"echo x y >/dev/null; echo \"_=$_\"", 0}},
        {"true last", {"true last", 0}},
        {"echo \"line_=$_\"", {"echo \"line_=$_\"", 0}},
        {"true | false | true", {"true | false | true", 0}},
        {"echo \"ps=${PIPESTATUS[*]}\"", {"echo \"ps=${PIPESTATUS[*]}\"", 0}},
        {"cd '" + sub + "'", {"cd '" + sub + "'", 0}},
        {"pwd", {"pwd", 0, sub}},
        {"cd", {"cd", 0}},
        // Nothing ran: an empty line, a comment.
        {"", {}},
        {"# a note", {}},
        // Interactive programs and the user's own additions leave no trace.
        {"less --version >/dev/null", {}},
        {"true && python3 </dev/null", {}},
        {"mytool", {}},
        // The switch.
        {"FERROVEL_HOOK_OFF=1", {"FERROVEL_HOOK_OFF=1", 0}},
        {"true off", {}},
        {"unset FERROVEL_HOOK_OFF", {}},
        {"true on", {"true on", 0}},
    };

    ZshSession shell(home.env(), {}, bash);
    ZshSession other(home.env(), {}, bash);
    const auto expected = typeAll(shell, typed);
    ASSERT_TRUE(other.type("true"));
    ASSERT_TRUE(other.type("false"));
    for (const char* shown : {"status:42:42:", "_=y", "line_=last", "ps=0 1 0"})
        EXPECT_NE(shell.screen().find(shown), std::string::npos) << "the hook left " << shown << " alone";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(other.exit(), 1) << "exit after false; leaving is not recorded";

    const auto events = home.shellEvents();
    ASSERT_FALSE(events.empty());
    std::vector<Event> mine, theirs;
    std::set<std::string> sessions;
    for (const auto& e : events) {
        sessions.insert(sessionOf(e));
        (sessionOf(e) == sessionOf(events.front()) ? mine : theirs).push_back(e);
    }
    EXPECT_EQ(sessions.size(), 2u);
    EXPECT_EQ(runsOf(mine), expected);
    EXPECT_EQ(runsOf(theirs), (std::vector<CommandRun> {{"true", 0}, {"false", 1}}));
    runsOf(events); // ids unique across both shells
    EXPECT_EQ(modeOf(home.events()), 0600u);
    EXPECT_EQ(readText(home.path(".ferrovel/ferrovel.bash")).size(),
        readText(shareDir() + "/setup/ferrovel.bash").size());
    EXPECT_FALSE(exists(home.path(".ferrovel/.bash-line." + std::to_string(shell.shellPid()))))
        << "the scratch file goes with the shell";
}

TEST(BashHook, SurvivesHostileOptionsAndKeepsTheUsersTraps)
{
    // errexit ends an interactive shell at the first failing command, so the lines here fail only where
    // errexit lets them. The user's traps log what they see; the PROMPT_COMMAND array entry after ours
    // logs the status it is handed.
    const std::string before = R"SH(
set -u -o errtrace -o functrace
HISTCONTROL=ignorespace:erasedups
trap 'printf "%s:%s\n" "$?" "$_" >>~/debug.log' DEBUG
trap 'printf "exit:%s\n" "$?" >>~/exit.log' EXIT
trap 'echo "err:$?" >>~/err.log' ERR
PROMPT_COMMAND=('handed+=("$?")')
)SH";
    Home home(before,
        "set -e\nalias echo='echo XX' local=typeset\nread() { return 1; }\ncd() { builtin cd \"$@\"; }\n");
    ZshSession shell(home.env(), {}, bash);
    const auto expected = typeAll(shell,
        {
            {"echo one", {"echo one", 0}},
            {" builtin echo hidden", {"echo", 0}},
            {"echo one", {"echo one", 0}},
            {"echo two", {"echo two", 0}},
            {"echo one", {"echo one", 0}},
            {"false && true", {"false && true", 1}},
            {"builtin echo \"handed=${handed[*]: -2}\"", {"builtin echo \"handed=${handed[*]: -2}\"", 0}},
            {"set +o history", {"set +o history", 0}},
            {"builtin echo unrecorded", {"builtin echo unrecorded", 0}},
            {"set -o history", {"set -o history", 0}},
        });
    EXPECT_NE(shell.screen().find("handed=0 1"), std::string::npos) << shell.screen();
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(runsOf(home.shellEvents()), expected);
    EXPECT_EQ(readText(home.path("exit.log")), "exit:0\n") << "the user's EXIT trap ran, once";
    EXPECT_EQ(readText(home.path("err.log")), "") << "no failure the user did not make";
    // The user's DEBUG trap saw the user's status and last argument, not ours.
    const auto debug = readText(home.path("debug.log"));
    EXPECT_NE(debug.find("0:one\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find("1:false\n"), std::string::npos) << debug;
}

TEST(BashHook, ALineKeptOutOfHistoryShowsOnlyItsProgram)
{
    // The first line of the session is kept out too: history then still ends with the last session's
    // line, which is no name for it.
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"  export TOKEN=s3cret-1", {"export", 0}},
        {"true kept", {"true kept", 0}},
        {"  env A=1 nice -n 1 /bin/echo --password=s3cret-2", {"echo", 0}},
        {"true kept", {"true kept", 0}},
        {"  SECRET=s3cret-3", {"SECRET=", 0}},
        {" 'true' -H 'Authorization: Bearer s3cret-4' | cat", {"true", 0}},
        {"  (false s3cret-5) || /bin/false s3cret-6", {"false", 1}},
        {"echo mentions hideme", {"echo", 0}},
        {"echo kept too", {"echo kept too", 0}},
    };
    for (const char* control : {"ignorespace", "ignoreboth:erasedups"}) {
        SCOPED_TRACE(control);
        Home home(std::string("HISTCONTROL=") + control
            + "\nHISTIGNORE='*hideme*'\nHISTFILE=~/history\nPROMPT_COMMAND='history -a'\n");
        writeText(home.path("history"), "vim notes.txt\n");
        ZshSession shell(home.env(), {}, bash);
        const auto expected = typeAll(shell, typed);
        EXPECT_EQ(shell.exit(), 0);
        EXPECT_EQ(runsOf(home.shellEvents()), expected);
        EXPECT_EQ(readText(home.events()).find("s3cret"), std::string::npos);
        EXPECT_EQ(readText(home.path("history")).find("s3cret"), std::string::npos)
            << "history kept the lines out as the user asked";
    }
}

TEST(BashHook, WorksOrStepsAsideQuietlyUnderTheUsersOptions)
{
    // Each case is set before the hook's block, and again after it. errexit ends an interactive shell at
    // the first failing command, so only commands that succeed are typed. A readonly variable the hook
    // needs turns it off; anything else leaves it working.
    struct Case
    {
        const char* options;
        bool works;
    };
    const std::vector<Case> cases = {
        {"set -u", true},
        {"set -e", true},
        {"set -o posix", true},
        {"set -o pipefail", true},
        {"shopt -s extdebug", true},
        {"set -euo pipefail -o posix; shopt -s extdebug; trap ':' DEBUG", true},
        {"readonly PS0", false},
        {"readonly PROMPT_COMMAND", false},
        {"PROMPT_COMMAND=(:); readonly PROMPT_COMMAND", false},
        {"readonly PS0='ran> '", false},
    };
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"true", {"true", 0}},
        {"false || echo \"handed $?\"", {"false || echo \"handed $?\"", 0}},
        {"echo 'quoted!' | cat", {"echo 'quoted!' | cat", 0}},
    };
    for (const auto& c : cases) {
        for (const bool after : {false, true}) {
            SCOPED_TRACE(std::string(c.options) + (after ? " after the block" : " before the block"));
            Home home(after ? "" : std::string(c.options) + "\n", after ? std::string(c.options) + "\n" : "");
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                                   .count();
            ZshSession shell(home.env(), {}, bash);
            const auto expected = typeAll(shell, typed);
            EXPECT_EQ(shell.exit(), 0);
            EXPECT_EQ(shell.screen().find("bash:"), std::string::npos) << shell.screen();
            EXPECT_NE(shell.screen().find("handed 1"), std::string::npos) << shell.screen();
            const auto events = home.shellEvents();
            const auto runs = runsOf(events);
            if (!c.works && after)
                EXPECT_TRUE(runs.empty() || runs == expected) << "made readonly once the hook is in";
            else
                EXPECT_EQ(runs, c.works ? expected : std::vector<CommandRun> {});
            for (const auto& e : events)
                EXPECT_GE(e.ts, since) << "a time the shell really read";
        }
    }
}

TEST(BashHook, WorksBesidePromptTools)
{
    // The usual order: the tools come first in .bashrc and the setup script's block last. A
    // bash-preexec style prompt, direnv, the VTE prompt script.
    const std::string tools = std::string("source /etc/profile.d/vte-2.91.sh\n")
        + "eval \"$(direnv hook bash)\"\n" + preexecStandIn
        + "preexec_functions+=(seen_pre) precmd_functions+=(seen_post)\n"
          "seen_pre() { printf 'pre:%s\\n' \"$1\" >>~/prompt.log; }\n"
          "seen_post() { printf 'post:%s\\n' \"$1\" >>~/prompt.log; }\n";
    const std::vector<std::string> vte = {"VTE_VERSION=7006"};
    const std::vector<std::pair<std::string, CommandRun>> typed = {
        {"true", {"true", 0}},
        {"false", {"false", 1}},
        {"", {}},
        {"(exit 7)", {"(exit 7)", 7}},
        {"sleep 0.1 | cat", {"sleep 0.1 | cat", 0}},
    };
    {
        Home home(tools);
        ZshSession shell(home.env(vte), {}, bash);
        const auto expected = typeAll(shell, typed);
        shell.exit();
        EXPECT_EQ(runsOf(home.shellEvents()), expected);
        EXPECT_EQ(readText(home.path("prompt.log")),
            "pre:true\npost:0\npre:false\npost:1\npost:1\npost:7\npre:sleep 0.1 | cat\npost:0\npre:exit\n")
            << "the prompt's own hooks ran as before (a subshell-only line runs no preexec)";
    }
    {
        // Loaded after the hook, VTE's script replaces a PROMPT_COMMAND string outright.
        Home home("", "source /etc/profile.d/vte-2.91.sh\n");
        ZshSession shell(home.env(vte), {}, bash);
        const auto expected = typeAll(shell, typed);
        shell.exit();
        EXPECT_EQ(runsOf(home.shellEvents()), expected);
    }
}

TEST(BashHook, ReadingBashrcAgainOverAnEarlierVersionTakesItsPlace)
{
    // What an earlier version of the hook leaves in a shell where .bashrc is read again: its DEBUG trap
    // with the user's after it, its PROMPT_COMMAND entry, its PS0 expansion (and the function its trap
    // calls on every command). Bash shows a file being sourced the DEBUG trap only under functrace.
    const std::string earlier = R"SH(
set -o functrace
_ferrovel_restore() { return "$1"; }
trap '_ferrovel_trap_status=$? _ferrovel_trap_arg=$_
(( _ferrovel_armed == 0 )) || _ferrovel_debug
_ferrovel_restore "$_ferrovel_trap_status" "$_ferrovel_trap_arg" && : "$_ferrovel_trap_arg"
printf "%s\n" "$_" >>~/debug.log' DEBUG
PROMPT_COMMAND='_ferrovel_prompt "$_" && : "$_"'
PS0='${_ferrovel_nil:(_ferrovel_armed=1,_ferrovel_hist=HISTCMD,_ferrovel_us=${EPOCHREALTIME//[^0-9]/},0):0}'
)SH";
    Home home(earlier);
    ZshSession shell(home.env(), {}, bash);
    const auto expected = typeAll(shell,
        {
            {"true one", {"true one", 0}},
            {"false", {"false", 1}},
            {"true two", {"true two", 0}},
        });
    EXPECT_EQ(shell.screen().find("bash:"), std::string::npos) << shell.screen();
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(runsOf(home.shellEvents()), expected);
    EXPECT_NE(readText(home.path("debug.log")).find("one\n"), std::string::npos)
        << "the user's trap runs after ours";
}

TEST(BashHook, ClosingTheTerminalStopsTheRunningCommandAsSignalled)
{
    Home home("");
    ZshSession shell(home.env(), {}, bash);
    hangUpWhileSleeping(shell);
    EXPECT_EQ(runsOf(home.shellEvents()), (std::vector<CommandRun> {{"sleep 30", 129}}));

    // A line that leaves the shell itself ends with its own status.
    Home leaving("");
    ZshSession second(leaving.env(), {}, bash);
    ASSERT_TRUE(second.send("(exit 5); exit\r"));
    EXPECT_TRUE(waitUntil([&] {
        const auto text = readText(leaving.events());
        return text.find("\"src\":\"shell\"") != text.rfind("\"src\":\"shell\"");
    }));
    second.hangUp();
    EXPECT_EQ(runsOf(leaving.shellEvents()), (std::vector<CommandRun> {{"(exit 5); exit", 5}}));
}

TEST(BashHook, ForksNothingPerCommand)
{
    if (!exists("/usr/bin/strace"))
        GTEST_SKIP() << "strace is not installed";
    Home home("");
    const std::string log = home.path("strace.log");
    ZshSession shell(
        home.env(), {"/usr/bin/strace", "-f", "-qq", "-e", "trace=fork,vfork,clone,clone3", "-o", log}, bash);
    const auto forks = [&] { return linesOf(readText(log)).size(); };
    const auto before = forks();
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(shell.type(i % 2 ? "true" : ": \"caf\xC3\xA9\" 'x' && [[ -n x ]]"));
    EXPECT_EQ(forks(), before) << "builtins ran, so any fork is the hook's";
    EXPECT_EQ(shell.exit(), 0);
    EXPECT_EQ(runsOf(home.shellEvents()).size(), 20u);
}

namespace {

// The JSON string form of UTF-8 `text` (each byte that starts no valid sequence read as U+FFFD), cut to
// the longest prefix of characters whose form takes at most `budget` bytes.
std::string reference(const std::string& text, std::size_t budget)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t n = b < 0x80     ? 1
            : b >= 0xc2 && b <= 0xdf ? 2
            : b >= 0xe0 && b <= 0xef ? 3
            : b >= 0xf0 && b <= 0xf4 ? 4
                                     : 0;
        bool valid = n > 0 && i + n <= text.size();
        for (std::size_t k = 1; valid && k < n; ++k)
            valid = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
        if (valid && n > 2) {
            const auto c = static_cast<unsigned char>(text[i + 1]);
            valid = !(b == 0xe0 && c < 0xa0) && !(b == 0xed && c > 0x9f) && !(b == 0xf0 && c < 0x90)
                && !(b == 0xf4 && c > 0x8f);
        }
        std::string unit;
        if (!valid) {
            unit = "\xEF\xBF\xBD";
            n = 1;
        } else if (b == '"' || b == '\\') {
            unit = std::string("\\") + static_cast<char>(b);
        } else if (b == '\n') {
            unit = "\\n";
        } else if (b == '\t') {
            unit = "\\t";
        } else if (b == '\r') {
            unit = "\\r";
        } else if (b < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
            unit = escaped;
        } else {
            unit = text.substr(i, n);
        }
        if (out.size() + unit.size() > budget)
            break;
        out += unit;
        i += n;
    }
    return out;
}

} // namespace

TEST(BashHook, EscapesAndCutsTextToTheLongestPrefixThatFits)
{
    Home home("");
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"plain ascii", 2800},
        {R"("hi" \ back\\slash)", 2800},
        {"tab\there\nnew\r\x01\x1b[0m\x1f\x7f", 2800},
        {"\xC3\xA9 \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x82", 2800},
        {"bad \xff byte, cut \xE6\x97 sequence, lone \x80, overlong \xC0\xAF, surrogate \xED\xA0\x80", 2800},
        {"\\u0041 stays text", 2800},
        // Cuts: inside an escape pair, inside \u00XX, inside a character, on an invalid byte.
        {std::string(2799, 'a') + "\"b", 2800},
        {std::string(2798, 'a') + "\\\\b", 2800},
        {std::string(2797, 'a') + "\x01zz", 2800},
        {std::string(2799, 'a') + "\xE6\x97\xA5", 2800},
        {std::string(2798, 'a') + "\xff" + "b", 2800},
        {std::string(3000, '\\'), 2800},
        {std::string(3000, '"') + "x", 2801},
        {[] {
             std::string s;
             for (int i = 0; i < 900; ++i)
                 s += "\"\xC3\xA9\\\x02";
             return s;
         }(),
            2800},
        {std::string(5000, '\x1f'), 1024},
        {std::string(10, 'x'), 3},
    };
    std::string script
        = "for f in ~/in/*; do IFS= read -r -d '' s <\"$f\"; _ferrovel_json \"$s\" \"${f##*-}\"; "
          "printf '%s\\0' \"$REPLY\"; done\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/in/%02zu-%zu", i, cases[i].second);
        writeText(home.path(name), cases[i].first);
    }
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        auto env = home.env();
        env.push_back(locale);
        const auto result
            = run({"/bin/bash", "--norc", "-i", "-c", "source ~/.ferrovel/ferrovel.bash; " + script}, env);
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<std::string> outputs;
        for (std::size_t at = 0, end; (end = result.out.find('\0', at)) != std::string::npos; at = end + 1)
            outputs.push_back(result.out.substr(at, end - at));
        ASSERT_EQ(outputs.size(), cases.size()) << locale;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const auto& [text, budget] = cases[i];
            EXPECT_EQ(outputs[i], reference(text, budget)) << locale << ", case " << i;
            EXPECT_LE(outputs[i].size(), budget);
            EXPECT_TRUE(nlohmann::json::accept("\"" + outputs[i] + "\"")) << locale << ", case " << i;
        }
    }
}

TEST(BashHook, TheSkipListsReadQuotesRightAndLongLinesInOnePass)
{
    // Each line with whether it runs an interactive program; the long ones are 1 MB of quoted
    // arguments, which a pass per quoted string took hours over. The guard only catches such a hang.
    const std::string quotes(1'048'000, '\'');
    std::string words;
    while (words.size() < 1'048'000)
        words += "\"a b\" 'c;d' ";
    const std::vector<std::pair<std::string, bool>> cases = {
        {"echo 'a; vim x'", false},
        {"echo 'a'; vim x", true},
        {"echo \"a \\\" ; vim\" b", false},
        {"echo it\\'s; vim x", true},
        {"echo \"it's\"; less", true},
        {"git commit -m 'fix; less'", false},
        {"FOO='a b' vim notes", true},
        {"python3 -c 'print(1)'", false},
        {"echo " + quotes, false},
        {"echo " + words + "; vim", false}, // past the part of the line that is looked at
        {"vim " + words, true},
        {"echo x" + words.substr(0, 1000) + "; less", true},
    };
    Home home("");
    for (std::size_t i = 0; i < cases.size(); ++i)
        writeText(home.path("line." + std::to_string(i)), cases[i].first);
    const auto result
        = run({"/bin/bash", "--norc", "-i", "-c",
                  "source ~/.ferrovel/ferrovel.bash; for (( i = 0; i < " + std::to_string(cases.size())
                      + "; i++ )); do IFS= read -r -d '' line <~/line.$i; "
                        "_ferrovel_skipped \"$line\" && echo skip || echo show; done"},
            home.env(), {}, 20000);
    ASSERT_EQ(result.status, 0) << result.err;
    const auto answers = linesOf(result.out);
    ASSERT_EQ(answers.size(), cases.size()) << result.out;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(answers[i], cases[i].second ? "skip" : "show") << cases[i].first.substr(0, 60);
}

TEST(BashHook, SetupAddsOneBlockToBashrcAndUninstallTakesItOutExactly)
{
    const std::vector<std::optional<std::string>> originals
        = {std::nullopt, "", "export EDITOR=vi\nalias ll='ls -l'", "# >>> not ours\nHISTSIZE=5000\n"};
    for (const auto& original : originals) {
        TempDir dir;
        const std::string home = dir.path().string();
        if (original)
            writeText(home + "/.bashrc", *original);
        const auto env = userEnvironment(home);
        for (int i = 0; i < 2; ++i) {
            const auto installed = run({shareDir() + "/setup/install.sh"}, env);
            ASSERT_EQ(installed.status, 0) << installed.err;
        }
        const std::string bashrc = readText(home + "/.bashrc");
        EXPECT_NE(bashrc.find("# >>> ferrovel"), std::string::npos);
        EXPECT_EQ(bashrc.find("# >>> ferrovel"), bashrc.rfind("# >>> ferrovel"))
            << "one block after two runs";
        EXPECT_EQ(modeOf(home + "/.ferrovel/ferrovel.bash"), 0600u);
        EXPECT_EQ(nlohmann::json::parse(readText(home + "/.ferrovel/setup.json"))["bash"], true);
        const auto removed = run({shareDir() + "/setup/install.sh", "--uninstall"}, env);
        ASSERT_EQ(removed.status, 0) << removed.err;
        EXPECT_EQ(exists(home + "/.bashrc"), original.has_value());
        if (original) {
            EXPECT_EQ(readText(home + "/.bashrc"), *original) << "byte for byte";
        }
        EXPECT_FALSE(exists(home + "/.ferrovel/ferrovel.bash"));
    }
}

TEST(BashHook, SharesTheSkipListsWithTheZshHook)
{
    const auto list = [](const std::string& file, const std::string& name) {
        const auto text = readText(file);
        const auto start = text.find(name + "=(");
        EXPECT_NE(start, std::string::npos) << name << " in " << file;
        const auto body
            = text.substr(start + name.size() + 2, text.find(')', start) - start - name.size() - 2);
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
    for (const char* name : {"_ferrovel_skip_default", "_ferrovel_bare_default"})
        EXPECT_EQ(
            list(shareDir() + "/setup/ferrovel.bash", name), list(shareDir() + "/setup/ferrovel.zsh", name))
            << name;
}

TEST(BashHook, StaysQuietOnceTheProgramIsGone)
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
        ZshSession shell(home.env(), {}, bash);
        ASSERT_TRUE(shell.type("true"));
        EXPECT_EQ(shell.exit(), 0);
        EXPECT_EQ(home.shellEvents().size(), recorded ? 2u : 0u);
        EXPECT_EQ(shell.screen().find("app-path"), std::string::npos) << shell.screen();
    }
}

TEST(BashHook, StartsSayWhereTheShellRuns)
{
    for (const auto& c : termCases()) {
        SCOPED_TRACE(c.what);
        Home home("");
        ZshSession shell(home.env(c.env), {}, bash);
        const pid_t pid = shell.shellPid();
        ASSERT_TRUE(shell.type("true"));
        EXPECT_EQ(shell.exit(), 0);
        std::vector<Event> events;
        for (const auto& line : linesOf(readText(home.events())))
            if (const auto e = Event::parse(line); e && e->src == "shell")
                events.push_back(*e);
        ASSERT_EQ(events.size(), 2u);
        auto want = c.want;
        want.pid = pid;
        EXPECT_EQ(events[0].term, want);
        EXPECT_FALSE(events[1].term) << "only starts say where";
    }
}
