# Ferrovel's fish hook (fish 3.6 or later). When a command line starts it appends a "start" line, when
# the prompt returns a "stop" line with the exit status, to events.ndjson in the folder this file lives
# in. The setup script copies it there and sources it from a marked block in config.fish.
#
# Settings (put them in config.fish, after Ferrovel's block), the same as for zsh and bash:
#   set -g FERROVEL_HOOK_OFF 1       switches the hook off
#   set -ga FERROVEL_SKIP name ...   more programs to keep off the board; editors, pagers, ssh, tmux,
#                                    top-like tools and REPLs are skipped already
#
# Rules it keeps: no process started per command (only builtins run, and fish runs those in itself, in
# command substitutions too), nothing printed, $status and $pipestatus as the command left them (fish
# hands every event handler the command's own and restores them after), every line under 4 KiB, so that
# fish writes it in one write(2) to an O_APPEND descriptor and lines from many shells never interleave.
#
# The clock: fish has none of its own. The kernel's /proc/uptime, which `read` takes in without a
# process, counts centiseconds since boot, suspend included, as the wall clock does; the wall time at
# load, from one `date` per shell, ties the two together. A stop is its start plus the command's own
# $CMD_DURATION (milliseconds, measured by fish), so a run's length is exact.

status is-interactive; or return 0

# Command substitutions are split at newlines, unless the user's $IFS is empty; every function that
# relies on the split sets its own.
set -l IFS \n

set -g _ferrovel_file (builtin path resolve -- (status current-filename))
set -g _ferrovel_dir (builtin path dirname -- $_ferrovel_file)
set -g _ferrovel_events $_ferrovel_dir/events.ndjson

# Milliseconds since the epoch at centisecond 0 of the uptime counter. When `date` is missing or fails,
# the boot time the kernel keeps in whole seconds stands in (events then run up to a second early).
function _ferrovel_time_base
    set -l IFS \n
    set -l wall (command date +%s%3N 2>/dev/null)
    builtin read -d ' ' -l up _ </proc/uptime 2>/dev/null
    set -l cs (builtin string replace -rf -- '^([0-9]+)\.([0-9][0-9])$' '$1$2' $up)
    if not builtin string match -qr -- '^[0-9]{13,}$' "$wall"
        set wall (builtin string replace -rf -- '^btime ([0-9]+)$' '${1}000' </proc/stat 2>/dev/null)
        set cs 0
    end
    builtin string match -qr -- '^[0-9]+$' "$wall"; and builtin string match -qr -- '^[0-9]+$' "$cs"
    or return 1
    set -g _ferrovel_base (builtin math -- $wall - $cs \* 10)
end
# Ids are unique across shells: the pid tells concurrent shells apart, the load time a reused pid (and
# `exec fish`), the counter the commands of one shell. Kept on a reload of config.fish, never exported, so
# a child shell starts its own series.
if not set -q _ferrovel_session[1]; or test "$_ferrovel_session_pid" != "$fish_pid"
    # Without a clock the hook stays off rather than write wrong times.
    _ferrovel_time_base; or return 0
    set -g _ferrovel_session fish-$fish_pid-(builtin math -- $_ferrovel_base + 0)
    set -g _ferrovel_seq 0
    set -g _ferrovel_pending
end
set -g _ferrovel_session_pid $fish_pid
builtin functions -e _ferrovel_time_base

# Where this shell runs, so a click on its train can bring the terminal (and tmux pane) to the front.
# Gathered once: none of it changes for the life of the shell. Only plain values go in, short enough that
# the line stays under 4 KiB; anything odd is left out rather than escaped.
set -g _ferrovel_term "\"pid\":$fish_pid"
if builtin string match -qr -- '^[1-9][0-9]{0,9}$' "$WINDOWID"; and test "$WINDOWID" -le 4294967295
    set _ferrovel_term "$_ferrovel_term,\"window\":$WINDOWID"
end
if builtin string match -qr -- '^[ !#-\[\]-~]{1,52}$' "$TMUX"; and builtin string match -qr -- '^%[0-9]{1,5}$' "$TMUX_PANE"
    set _ferrovel_term "$_ferrovel_term,\"tmux\":\"$TMUX\",\"pane\":\"$TMUX_PANE\""
end
if builtin string match -qr -- '^[ !#-\[\]-~]+$' "$TERM_PROGRAM"
    set _ferrovel_term "$_ferrovel_term,\"program\":\""(builtin string sub -l 16 -- $TERM_PROGRAM)"\""
end
set _ferrovel_term ",\"term\":{$_ferrovel_term}"
# The pending command's id (empty when none) and its start time; kept when config.fish is sourced
# again, which may be the very command that is pending.
set -q _ferrovel_pending; or set -g _ferrovel_pending
set -q _ferrovel_started; or set -g _ferrovel_started 0

# Programs that take over the terminal until the user leaves them: their run says nothing about work
# being done. Skipped wherever they appear as a command in the line. (The zsh and bash hooks have the
# same lists.)
set -g _ferrovel_skip_default \
    vi vim nvim view gvim nano pico micro emacs emacsclient hx helix kak joe ne ed mg \
    less more most man info bat \
    ssh mosh telnet sftp ftp \
    tmux screen byobu zellij \
    top htop btop atop gtop nvtop iotop glances watch nmon \
    ipython bpython ptpython irb pry ghci psql mysql mariadb sqlite3 redis-cli mongosh sqlcmd \
    tig lazygit ranger nnn lf mc vifm mutt neomutt weechat irssi
# Programs that are interactive only when run without arguments (a REPL or a nested shell).
set -g _ferrovel_bare_default \
    python python2 python3 node deno bun ruby perl php lua luajit R julia scala clojure erl iex guile \
    sbcl racket ocaml swift bc dc gdb lldb sh bash zsh fish dash ksh tcsh csh nu su
set -q FERROVEL_SKIP; or set -g FERROVEL_SKIP
# Words that run the command after them, and so are looked past when naming the program; fish's own
# keywords that open a command are looked past the same way.
set -g _ferrovel_prefixes sudo doas command builtin exec nocorrect noglob time nice nohup env - \
    and or not ! begin if while else
# The lists as words between blanks, for lookups that cost one match however long the lists grow (a list
# costs fish a step for each element it hands over), and all of them in one, which most names are on
# none of. `exit` goes with the skipped programs: leaving the shell is no work.
set -g _ferrovel_skip_words " exit $_ferrovel_skip_default "
set -g _ferrovel_bare_words " $_ferrovel_bare_default "
set -g _ferrovel_listed_words " exit $_ferrovel_skip_default $_ferrovel_bare_default $_ferrovel_prefixes "

# Control characters other than tab, newline and carriage return, and their JSON escapes.
set -g _ferrovel_ctl
set -g _ferrovel_ctl_escape
for _ferrovel_code in 1 2 3 4 5 6 7 8 11 12 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31
    set -a _ferrovel_ctl (builtin printf (builtin printf '\\\\x%02x' $_ferrovel_code))
    set -a _ferrovel_ctl_escape (builtin printf '\\\\u%04x' $_ferrovel_code)
end
set -e _ferrovel_code
# fish keeps each byte that is no part of a valid UTF-8 character as a code point of its own, from
# U+F600 up (and so a real character of that range too, byte by byte). A run of such bytes that does form
# valid UTF-8 goes out as that character; every other one is written as U+FFFD.
set -g _ferrovel_raw '[\x{F600}-\x{F6FF}]'
set -g _ferrovel_raw_valid '(?:[\x{F6C2}-\x{F6DF}][\x{F680}-\x{F6BF}]|\x{F6E0}[\x{F6A0}-\x{F6BF}][\x{F680}-\x{F6BF}]|[\x{F6E1}-\x{F6EC}\x{F6EE}\x{F6EF}][\x{F680}-\x{F6BF}]{2}|\x{F6ED}[\x{F680}-\x{F69F}][\x{F680}-\x{F6BF}]|\x{F6F0}[\x{F690}-\x{F6BF}][\x{F680}-\x{F6BF}]{2}|[\x{F6F1}-\x{F6F3}][\x{F680}-\x{F6BF}]{3}|\x{F6F4}[\x{F680}-\x{F68F}][\x{F680}-\x{F6BF}]{2})'
# A character after which a new command starts.
set -g _ferrovel_operators '[;|&()\n]'
# Quoted text (fish's quotes, with their escapes) and an escaped character: arguments, never commands.
set -g _ferrovel_quoted '\'(?:[^\'\\\\]++|\\\\.)*+\'|"(?:[^"\\\\]++|\\\\.)*+"|\\\\[^A-Za-z0-9_./-]'

# _ferrovel_reply = the longest prefix of $argv[1] whose JSON string form (the inside of the quotes)
# takes at most $argv[2] bytes, in that form: cut at a character, never inside an escape. Bytes that are
# not UTF-8 become U+FFFD.
function _ferrovel_json
    set -l IFS \n
    set -l budget $argv[2]
    # No character takes less than a byte in the result, so nothing past the budget can fit; three more
    # let a byte sequence that crosses the budget be judged whole. Splitting at newlines here keeps every
    # later step to one line per element (a command substitution splits its output at newlines).
    set -l lines (builtin string sub -l (builtin math $budget + 3) -- $argv[1])
    if builtin string match -qr -- $_ferrovel_raw $lines
        set lines (builtin string replace -ra -- "($_ferrovel_raw_valid)|$_ferrovel_raw" '${1:+$1:'\uFFFD'}' $lines)
    end
    set lines (builtin string replace -a -- '\\' '\\\\' $lines)
    set lines (builtin string replace -a -- '"' '\\"' $lines)
    if builtin string match -qr -- '[\x01-\x1f]' $lines
        set lines (builtin string replace -a -- \t '\\t' $lines)
        set lines (builtin string replace -a -- \r '\\r' $lines)
        set -l i 1
        for c in $_ferrovel_ctl
            builtin string match -q -- "*$c*" $lines
            and set lines (builtin string replace -a -- $c $_ferrovel_ctl_escape[$i] $lines)
            set i (builtin math $i + 1)
        end
    end
    set -l s (builtin string join -- '\n' $lines)
    # The same text with each character that takes more than one byte followed by one \x01 for each
    # further byte (\x01 itself is escaped by now): its length is the byte length of the result, and a
    # cut that lands on a \x01 is inside a character.
    set -l padded (builtin string replace -ra -- '([\x{80}-\x{7FF}])|([\x{800}-\x{F5FF}\x{F700}-\x{FFFF}])|([\x{10000}-\x{10FFFF}])' '$1$2$3${1:+'\x01'}${2:+'\x01\x01'}${3:+'\x01\x01\x01'}' $s)
    if test (builtin string length -- $padded) -le $budget
        set -g _ferrovel_reply $s
        return 0
    end
    set -l cut (builtin string sub -l $budget -- $padded)
    if test (builtin string sub -s (builtin math $budget + 1) -l 1 -- $padded) = \x01
        set cut (builtin string replace -r -- '[^\x01]\x01*$' '' $cut)
    end
    set cut (builtin string replace -a -- \x01 '' $cut)
    # Half an escape at the end: an odd run of backslashes, with the start of a \u00XX after it.
    set cut (builtin string replace -r -- '(^|[^\\\\])((?:\\\\\\\\)*)\\\\(?:u[0-9a-f]{0,3})?$' '$1$2' $cut)
    # Part of a valid byte sequence kept as raw bytes.
    set -l tail (builtin string match -r -- "$_ferrovel_raw+\$" $cut)
    if set -q tail[1]
        set -l whole (builtin string match -r -- "^$_ferrovel_raw_valid*" $tail)
        set -l part (builtin math (builtin string length -- $tail) - (builtin string length -- "$whole"))
        test $part -eq 0; or set cut (builtin string sub -e -$part -- $cut)
    end
    set -g _ferrovel_reply "$cut"
end

# _ferrovel_reply = the name of the program that command line $argv[1] runs first: its first word that is
# not an assignment, a prefix word, an option of one or a number (an option's value, as in `nice -n 5`),
# without quotes and without its folder; for a line of assignments only, the first variable's name and
# `=`; at most 255 characters. All that is shown of a line kept out of history: the arguments are where
# secrets go (` set -x TOKEN ...`, ` curl -H 'Authorization: ...'`). The same rule as the bash and zsh hooks.
function _ferrovel_program
    set -l IFS \n
    set -l first
    set -g _ferrovel_reply
    for w in (builtin string replace -ra -- $_ferrovel_operators ' ' $argv[1] | builtin string match -ra -- '\S+')
        if builtin string match -qr -- '^[A-Za-z_][A-Za-z0-9_]*=' $w
            builtin test -n "$first"; or set first (builtin string replace -r -- '=.*' '=' $w)
        else if not builtin contains -- $w $_ferrovel_prefixes; and not builtin string match -q -- '-*' $w
            and builtin string match -qr -- '\D' $w
            set -g _ferrovel_reply (builtin string replace -r -- '.*/' '' (builtin string replace -ra -- '[\'"\\\\]' '' $w))
            break
        end
    end
    builtin test -n "$_ferrovel_reply"; or set -g _ferrovel_reply $first
    set -g _ferrovel_reply (builtin string sub -l 255 -- "$_ferrovel_reply")
end

# True when words $argv are redirections only (the program before them then runs bare).
function _ferrovel_bare
    set -l target 0
    for w in $argv
        if test $target = 1
            set target 0 # the file of an operator written apart from it
            continue
        end
        builtin string match -qr -- '^(&|[0-9]*)[<>]' $w; or return 1
        builtin string match -qr -- '[<>&?]$' $w; and set target 1
    end
    return 0
end

# True when command line $argv[1] runs an interactive program anywhere: after assignments, prefix words and
# one level of aliases (fish's `alias` makes a function that says so in its description), in every part
# of a list or pipeline.
function _ferrovel_skipped
    set -l IFS \n
    # Quoted text is an argument, never a command; then every operator ends a part (the command
    # substitution splits the text there).
    set -l parts (builtin string replace -ra -- $_ferrovel_quoted Q $argv[1] | builtin string replace -ra -- $_ferrovel_operators \n)
    set -l expanded 0
    for part in $parts
        set -l words (builtin string match -ra -- '\S+' $part)
        set -l i 1
        while set -q words[$i]
            set -l w $words[$i]
            set -l name (builtin string replace -r -- '.*/' '' $w)
            if builtin string match -qr -- '^([A-Za-z_][A-Za-z0-9_]*=|-)' $w; or builtin contains -- $name $_ferrovel_prefixes
                set i (builtin math $i + 1) # an assignment, a prefix word or an option of one
                continue
            end
            if test $expanded = 0; and builtin functions -q -- $w
                set -l about (builtin functions --details --verbose -- $w)[5]
                if builtin string match -q -- "alias $w=*" $about
                    set expanded 1
                    set words (builtin string match -ra -- '\S+' (builtin string replace -- "alias $w=" '' $about)) $words[(builtin math $i + 1)..]
                    set i 1
                    continue
                end
            end
            # (Lists here: a word of any kind may reach this point, glob characters too.)
            builtin contains -- $name $_ferrovel_skip_default $FERROVEL_SKIP; and return 0
            builtin contains -- $name $_ferrovel_bare_default; and _ferrovel_bare $words[(builtin math $i + 1)..]; and return 0
            break
        end
    end
    return 1
end

# Appends line $argv[1] to the events file. Only a regular file, or none yet, is written: never through a
# link (it could name any file of the user's), never a FIFO (the prompt would wait for a reader) or a
# folder. fish cannot open with O_NOFOLLOW or O_NONBLOCK, so a file swapped in between the test and the
# open would still be opened; only the user's own processes can do that in the private folder. The start
# and the stop spell the common case out themselves: a call costs more than the write.
function _ferrovel_append
    if builtin test ! -L $_ferrovel_events -a -f $_ferrovel_events -a -w $_ferrovel_events
        builtin printf '%s\n' $argv[1] >>$_ferrovel_events
    else if builtin test ! -L $_ferrovel_events -a ! -e $_ferrovel_events -a -w $_ferrovel_dir
        # A file made here is the user's alone, like the folder it is in.
        set -l mask $umask
        set -g umask 0077
        builtin printf '%s\n' $argv[1] >>$_ferrovel_events
        set -g umask $mask
    end
    return 0
end

function _ferrovel_preexec --on-event fish_preexec
    set -g _ferrovel_pending
    builtin test -z "$FERROVEL_HOOK_OFF"; or return 0
    # Most lines are one simple command led by a plain word, which names the program: that name decides.
    # The rest get the full look.
    if builtin string match -qr -- '^(?<lead> ?)\s*(?<dir>(?:[^\s/]*/)*)(?<name>[\w.+@%:,~][\w.+@%:,~-]*)(?<args>(?:\s[^;|&()\'"\\\\\n]*)?)$' $argv[1]
        # One look for the common case, a name on none of the lists.
        if builtin string match -q -- "* $name *" "$_ferrovel_listed_words$FERROVEL_SKIP "
            # Leaving the shell is no work either (and `exit` after a failed command would end with that
            # failure).
            builtin string match -q -- "* $name *" "$_ferrovel_skip_words$FERROVEL_SKIP "; and return 0
            if builtin string match -q -- "* $name *" $_ferrovel_bare_words
                _ferrovel_bare (builtin string match -ra -- '\S+' $args); and return 0
            else
                _ferrovel_skipped $argv[1]; and return 0
            end
        else if builtin functions -q -- $dir$name
            _ferrovel_skipped $argv[1]; and return 0
        end
    else
        # Nothing runs on a line of blanks or a comment; nor is leaving the shell work.
        builtin string match -qr -- '^\s*(?:#|$|exit(?:[\s;|&]|$))' $argv[1]; and return 0
        _ferrovel_skipped $argv[1]; and return 0
        builtin string match -qr -- '^(?<lead> ?)' $argv[1]
    end
    set -l cmd $argv[1]
    # A line kept out of history (a leading space, or the whole session in private mode) is shown by its
    # program's name alone: what follows may be a secret.
    if builtin test -n "$lead$fish_private_mode"
        _ferrovel_program $argv[1]
        set cmd $_ferrovel_reply
    end
    set -l folder $PWD
    # Plain printable ASCII without quotes or backslashes is its own JSON text; the rest is escaped. The
    # folder takes at most 1 KiB and the command 2800 bytes, which keeps the line under 4 KiB.
    if not builtin string match -qr -- '^[ !#-\[\]-~]{0,2800}\n[ !#-\[\]-~]{0,1024}$' "$cmd"\n"$folder"
        if not builtin string match -qr -- '^[ !#-\[\]-~]{0,2800}$' "$cmd"
            _ferrovel_json "$cmd" 2800
            set cmd $_ferrovel_reply
        end
        if not builtin string match -qr -- '^[ !#-\[\]-~]{0,1024}$' "$folder"
            _ferrovel_json "$folder" 1024
            set folder $_ferrovel_reply
        end
    end
    # The time and the next number in one command substitution: each costs fish a pipe and a thread.
    builtin read -d ' ' -l up _ </proc/uptime
    set -l IFS \n
    set -l next (builtin math -- "round($_ferrovel_base + $up * 1000)"; builtin math -- $_ferrovel_seq + 1)
    set -g _ferrovel_started $next[1]
    set -g _ferrovel_seq $next[2]
    set -l line "{\"v\":1,\"ts\":$_ferrovel_started,\"src\":\"shell\",\"id\":\"$_ferrovel_session-$_ferrovel_seq\",\"event\":\"start\",\"cmd\":\"$cmd\",\"folder\":\"$folder\"$_ferrovel_term}"
    if builtin test ! -L $_ferrovel_events -a -f $_ferrovel_events -a -w $_ferrovel_events
        builtin printf '%s\n' $line >>$_ferrovel_events
    else
        _ferrovel_append $line
    end
    set -g _ferrovel_pending $_ferrovel_session-$_ferrovel_seq
end

function _ferrovel_postexec --on-event fish_postexec
    # $status must be read first: any statement before this would replace it.
    set -l st $status
    # A line the hook did not start (blanks, a comment, a skipped program) gets no stop.
    builtin test -n "$_ferrovel_pending"; or return 0
    # The start's time plus fish's own measure of the command: its length to the millisecond.
    set -l line "{\"v\":1,\"ts\":"(builtin math -- $_ferrovel_started + $CMD_DURATION)",\"src\":\"shell\",\"id\":\"$_ferrovel_pending\",\"event\":\"stop\",\"exit\":$st}"
    if builtin test ! -L $_ferrovel_events -a -f $_ferrovel_events -a -w $_ferrovel_events
        builtin printf '%s\n' $line >>$_ferrovel_events
    else
        _ferrovel_append $line
    end
    set -g _ferrovel_pending
end

function _ferrovel_exit --on-event fish_exit
    # A start still pending when the shell goes: the terminal closed or the shell was killed under the
    # command (a line that ran `exit` itself has had its stop already). Recorded as ended by SIGHUP.
    builtin test -n "$_ferrovel_pending"; or return 0
    builtin read -d ' ' -l up _ </proc/uptime
    _ferrovel_append "{\"v\":1,\"ts\":"(builtin math -- "round($_ferrovel_base + $up * 1000)")",\"src\":\"shell\",\"id\":\"$_ferrovel_pending\",\"event\":\"stop\",\"exit\":129}"
    set -g _ferrovel_pending
end
