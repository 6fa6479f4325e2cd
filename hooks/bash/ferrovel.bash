# Ferrovel's bash hook (bash 5.0 or later). When a command line starts it appends a "start" line, when
# the prompt returns a "stop" line with the exit status, to events.ndjson in the folder this file lives
# in. The setup script copies it there and sources it from a marked block in .bashrc.
#
# Settings (put them in .bashrc, after Ferrovel's block), the same as for zsh:
#   FERROVEL_HOOK_OFF=1          switches the hook off
#   FERROVEL_SKIP+=(name ...)    more programs to keep off the board; editors, pagers, ssh, tmux,
#                                top-like tools and REPLs are skipped already
#
# How it sees a command line without forking:
#   - PS0, expanded once after a line is read and before it runs, arms the hook through a side effect
#     of its expansion: the time, the history number.
#   - The DEBUG trap runs before every simple command; the first one after PS0 writes the start, and
#     our trap then stands aside until the prompt. A line that runs nothing in this shell (`(exit 3)`,
#     a comment) gets its start from the prompt instead.
#   - Our PROMPT_COMMAND entry writes the stop and puts the trap back; the EXIT trap writes the stop
#     when the shell goes away.
#   - Each line costs bash some hundreds of microseconds (about 1.1 million instructions), nearly all of
#     it in what bash does per statement, per function call and per redirection: it copies a function's
#     whole body at every call, pretty-prints each command it runs, and passes every character of a
#     word through several loops. The code that runs per line is written for that: few statements,
#     rare cases in functions of their own, patterns and fixed text held in variables.
#   - The text comes from history, through a scratch file (a builtin's output cannot reach a variable
#     without a fork in bash before 5.3).
# Rules it keeps: nothing printed; $?, PIPESTATUS and $_ as the user's command left them; the user's own
# DEBUG and EXIT traps keep running (chained after ours); every line under 4 KiB, so that bash writes it
# in one write(2) to an O_APPEND descriptor and lines from many shells never interleave.

[[ $- == *i* ]] || return 0
(( ${BASH_VERSINFO[0]:-0} >= 5 )) || return 0
# The hook needs both PS0 and PROMPT_COMMAND; a user who made either one readonly keeps it as it is, and
# the hook stays off without a word. (Under `set -u` an unset readonly variable cannot be asked.)
[[ $- != *u* ]] || { set +u; _ferrovel_nounset=1; }
[[ ${PS0@a} != *r* && ${PROMPT_COMMAND@a} != *r* ]] || { [[ -z ${_ferrovel_nounset-} ]] || set -u; return 0; }

# Parse the rest with aliases off, so that a user's aliases cannot reshape the functions below. Builtins
# are called through `builtin`, since users do define functions named like them.
_ferrovel_aliases=0
\builtin shopt -q expand_aliases && _ferrovel_aliases=1
\builtin shopt -u expand_aliases

_ferrovel_file=${BASH_SOURCE[0]}
[[ $_ferrovel_file == /* ]] || _ferrovel_file=$PWD/$_ferrovel_file
_ferrovel_dir=${_ferrovel_file%/*}
_ferrovel_events=$_ferrovel_dir/events.ndjson
# The installed program that reads the events, as it recorded itself (a build-tree run records none). Once it
# is removed the hook stays quiet, so the file stops growing with nobody to read it: one stat per command.
_ferrovel_app=
[[ -f $_ferrovel_dir/app-path && ! -L $_ferrovel_dir/app-path ]] &&
  { \builtin read -r _ferrovel_app <"$_ferrovel_dir/app-path" || :; } 2>/dev/null
# Where history is read back: private to this shell, in memory when the session has a runtime folder.
if [[ -n ${XDG_RUNTIME_DIR-} && -d $XDG_RUNTIME_DIR && -O $XDG_RUNTIME_DIR && -w $XDG_RUNTIME_DIR ]]; then
  _ferrovel_scratch=$XDG_RUNTIME_DIR/ferrovel-bash.$$
else
  _ferrovel_scratch=$_ferrovel_dir/.bash-line.$$
fi

# Ids are unique across shells: the pid tells concurrent shells apart, the load time a reused pid (and
# `exec bash`), the counter the commands of one shell. Kept on a reload of .bashrc, never exported, so a
# child shell starts its own series.
[[ -n ${_ferrovel_session-} && ${_ferrovel_session_pid-} == "$$" ]] ||
  _ferrovel_session=bash-$$-$(( ${EPOCHREALTIME//[![:digit:]]/} / 1000 )) _ferrovel_seq=0 _ferrovel_pending=
_ferrovel_session_pid=$$ _ferrovel_session_id=$_ferrovel_session-
# Where this shell runs, so a click on its train can bring the terminal (and tmux pane) to the front.
# Gathered once: none of it changes for the life of the shell. Only plain values go in, short enough that
# the line stays under 4 KiB; anything odd is left out rather than escaped.
_ferrovel_term="\"pid\":$$"
[[ ${WINDOWID-} =~ ^[1-9][0-9]{0,9}$ ]] && (( WINDOWID <= 4294967295 )) && _ferrovel_term+=",\"window\":$WINDOWID"
[[ -n ${TMUX-} && $TMUX != *[^\ -~]* && $TMUX != *[\\\"]* && ${#TMUX} -le 52 && ${TMUX_PANE-} =~ ^%[0-9]{1,5}$ ]] &&
  _ferrovel_term+=",\"tmux\":\"$TMUX\",\"pane\":\"$TMUX_PANE\""
[[ -n ${TERM_PROGRAM-} && $TERM_PROGRAM != *[^\ -~]* && $TERM_PROGRAM != *[\\\"]* ]] &&
  _ferrovel_term+=",\"program\":\"${TERM_PROGRAM:0:16}\""
_ferrovel_term=",\"term\":{$_ferrovel_term}"
# The lines' fixed parts, and the end of a start line (folder and place, set by _ferrovel_place): bash
# spends as much on each character of a word as on a statement's worth of work for every few dozen, and
# less on a variable's value than on written text.
_ferrovel_line_v='{"v":1,"ts":' _ferrovel_line_id=',"src":"shell","id":"'
_ferrovel_line_start="\",\"event\":\"start\",\"cmd\":\"" _ferrovel_line_stop='","event":"stop","exit":'
_ferrovel_line_end= _ferrovel_pwd=$'\1\n'
# The id of the command that started and has not stopped yet (empty when none).
_ferrovel_pending=${_ferrovel_pending-}
# Set by PS0 when a line was read and has not started yet (empty otherwise): the time, and in
# _ferrovel_h the line's history number. Each `:=` sits in a bracket that also holds the one letter of
# _ferrovel_mark, taken off as a prefix: it assigns and shows nothing, for two thirds of what the key of
# an array element costs and far less than arithmetic on the time's digits. (Bash expands no pattern to
# take off an empty value.) The history seen at the previous start tells a line history kept from one
# it left out.
_ferrovel_arm= _ferrovel_h=
_ferrovel_last_hist=${_ferrovel_last_hist-0} _ferrovel_last_text=${_ferrovel_last_text-}
_ferrovel_last_first=${_ferrovel_last_first-}
_ferrovel_status=0 _ferrovel_ready=0 _ferrovel_nil= _ferrovel_mark=x
_ferrovel_ps0='${_ferrovel_mark#[x${_ferrovel_arm:=$EPOCHREALTIME}${_ferrovel_h:=${HISTCMD-0}}]}'
# A pattern that PS0 matches while it holds ours, and one that only the PS0 last seen holding it
# matches: while PS0 stays as it was, one test at the prompt does. Bash takes a pattern from a variable
# as it stands; a quoted value, one character at a time. Until the first prompt none matches.
builtin printf -v _ferrovel_ps0_glob '*%q*' "$_ferrovel_ps0"
_ferrovel_ps0_seen=$'\1\n'
_ferrovel_entry='_ferrovel_prompt "$_" && _ferrovel_rearm "$_"'
_ferrovel_entry_glob='*_ferrovel_prompt*' _ferrovel_on_glob='0:*_ferrovel_prompt*'
# Our DEBUG trap alone. Bash parses trap text each time the trap runs, so it is kept short; a test leaves
# $_ alone, and the call's last argument puts it back for the command. FUNCNAME is unset at the top
# level, and names the function of a prompt tool that took our trap text over.
_ferrovel_solo='[[ -z $_ferrovel_arm ]] || _ferrovel_start "${FUNCNAME-solo}" "$_"'
_ferrovel_off=0
# Working values of the start, global: a function's first `local` costs bash as much as several
# statements.
_ferrovel_first= _ferrovel_cmd= _ferrovel_newest= _ferrovel_w= _ferrovel_t= _ferrovel_hist=
_ferrovel_folder= _ferrovel_lines=()
[[ -v FERROVEL_SKIP ]] || FERROVEL_SKIP=()

# Programs that take over the terminal until the user leaves them: their run says nothing about work
# being done. Skipped wherever they appear as a command in the line. (The zsh hook has the same lists.)
_ferrovel_skip_default=(
  vi vim nvim view gvim nano pico micro emacs emacsclient hx helix kak joe ne ed mg
  less more most man info bat
  ssh mosh telnet sftp ftp
  tmux screen byobu zellij
  top htop btop atop gtop nvtop iotop glances watch nmon
  ipython bpython ptpython irb pry ghci psql mysql mariadb sqlite3 redis-cli mongosh sqlcmd
  tig lazygit ranger nnn lf mc vifm mutt neomutt weechat irssi
)
# Programs that are interactive only when run without arguments (a REPL or a nested shell).
_ferrovel_bare_default=(
  python python2 python3 node deno bun ruby perl php lua luajit R julia scala clojure erl iex guile
  sbcl racket ocaml swift bc dc gdb lldb sh bash zsh fish dash ksh tcsh csh nu su
)
# Words that run the command after them, and so are looked past when naming the program; bash's own
# keywords that open a command are looked past the same way.
_ferrovel_prefixes=(sudo doas command builtin exec nocorrect noglob time nice nohup env -
  if then else elif do while until ! coproc)

# The lists as sets, for lookups that cost the same however long the lists grow.
declare -gA _ferrovel_skip_set=() _ferrovel_bare_set=() _ferrovel_prefix_set=()
for _ferrovel_name in "${_ferrovel_skip_default[@]}"; do _ferrovel_skip_set[$_ferrovel_name]=1; done
for _ferrovel_name in "${_ferrovel_bare_default[@]}"; do _ferrovel_bare_set[$_ferrovel_name]=1; done
for _ferrovel_name in "${_ferrovel_prefixes[@]}"; do _ferrovel_prefix_set[$_ferrovel_name]=1; done
# The first word of a plain line (no folder in it), in one lookup: a program to skip, or a word that
# needs the full look.
declare -gA _ferrovel_kind=()
for _ferrovel_name in "${_ferrovel_prefixes[@]}" "${_ferrovel_bare_default[@]}" exit logout; do
  _ferrovel_kind[$_ferrovel_name]=look
done
for _ferrovel_name in "${_ferrovel_skip_default[@]}"; do _ferrovel_kind[$_ferrovel_name]=skip; done
unset _ferrovel_name

# Control characters other than tab, newline and carriage return, and their JSON escapes.
_ferrovel_ctl=() _ferrovel_ctl_escape=()
for _ferrovel_code in {1..8} 11 12 {14..31}; do
  builtin printf -v _ferrovel_name '\\x%02x' "$_ferrovel_code"
  builtin printf -v '_ferrovel_ctl[_ferrovel_code]' "$_ferrovel_name"
  builtin printf -v '_ferrovel_ctl_escape[_ferrovel_code]' '\\u%04x' "$_ferrovel_code"
done
unset _ferrovel_code _ferrovel_name
# Byte patterns, used in the C locale: a run of valid UTF-8 from the start; half an escape at the end;
# a character at the end and what follows its first byte.
_ferrovel_utf8=$'^([\x01-\x7f]|[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]|[\xe1-\xec\xee\xef][\x80-\xbf][\x80-\xbf]|\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf][\x80-\xbf]|[\xf1-\xf3][\x80-\xbf][\x80-\xbf][\x80-\xbf]|\xf4[\x80-\x8f][\x80-\xbf][\x80-\xbf])*'
_ferrovel_cut_escape='(^|[^\\])(\\\\)*(\\(u[0-9a-f]{0,3})?)$'
_ferrovel_cut_char=$'([\xc0-\xff][\x80-\xbf]*)$'
# A character that ends a command in a list or pipeline.
_ferrovel_operators='[|&;(){}]'
# A line that needs the full look (see _ferrovel_start): an operator, a quote, a backslash or a control
# character anywhere; a character beyond ASCII; a first word that starts with a space, a comment sign or
# a dash. Held in variables: bash takes a pattern from a variable as it is, and a written one apart.
_ferrovel_special='*[;|&(){}'\''"\\[:cntrl:]]*'
_ferrovel_beyond='*[![:ascii:]]*'
_ferrovel_odd_start='[ #-]*'
# From the start: text outside quotes (a backslash escapes the character after it), then a string in
# single or double quotes.
_ferrovel_quoted=$'^(([^\'"\\\\]|\\\\.)*)(\'[^\']*\'|"([^"\\\\]|\\\\.)*")'
# How much of a line the skip lists look at: a program that takes over the terminal shows in the first
# few commands of a line, and every quoted string costs a copy of what is left.
_ferrovel_skip_bytes=2048

# REPLY = the longest prefix of $1 whose JSON string form (the inside of the quotes) takes at most $2
# bytes, in that form: cut at a character, never inside an escape. Invalid UTF-8 becomes U+FFFD.
_ferrovel_json() {
  # Bytes from here on, whatever the user's locale: lengths, cuts and patterns all count bytes. ASCII
  # text is bytes in every locale, and switching locales costs more than the rest.
  [[ $1 != *[![:ascii:]]* ]] || local LC_ALL=C
  local s=$1 out= tail
  local -i budget=$2 code cut=0
  # No character takes less than a byte in the result, so nothing past the budget can fit. A character
  # cut here would not have fitted either: drop it rather than read it as invalid.
  if (( ${#s} > budget )); then
    s=${s:0:budget}
    cut=1
    if [[ $s =~ $_ferrovel_cut_char ]]; then
      tail=${BASH_REMATCH[1]}
      [[ $tail == [$'\xc0'-$'\xdf']* ]] && code=2 || { [[ $tail == [$'\xe0'-$'\xef']* ]] && code=3 || code=4; }
      (( ${#tail} >= code )) || s=${s:0:${#s}-${#tail}}
    fi
  fi
  if [[ $s == *[$'\x80'-$'\xff']* ]]; then
    # The valid run up to each invalid byte, then U+FFFD in its place.
    while [[ $s =~ $_ferrovel_utf8 ]] && (( ${#BASH_REMATCH[0]} < ${#s} )); do
      out+=${BASH_REMATCH[0]}$'\xef\xbf\xbd'
      s=${s:${#BASH_REMATCH[0]}+1}
    done
    s=$out$s
  fi
  s=${s//\\/'\\'}
  s=${s//\"/'\"'}
  if [[ $s == *[[:cntrl:]]* ]]; then
    s=${s//$'\n'/'\n'}
    s=${s//$'\t'/'\t'}
    s=${s//$'\r'/'\r'}
    if [[ $s == *[$'\x01'-$'\x08'$'\x0b'$'\x0c'$'\x0e'-$'\x1f']* ]]; then
      for code in "${!_ferrovel_ctl[@]}"; do
        [[ $s == *"${_ferrovel_ctl[code]}"* ]] && s=${s//"${_ferrovel_ctl[code]}"/"${_ferrovel_ctl_escape[code]}"}
      done
    fi
  fi
  if (( ${#s} > budget )); then
    # One cut of the escaped form: drop half an escape (an odd run of backslashes, with the start of a
    # \u00XX after it), or the first bytes of a character, left at the end.
    s=${s:0:budget}
    if [[ $s =~ $_ferrovel_cut_escape && -n ${BASH_REMATCH[3]} ]]; then
      s=${s:0:${#s}-${#BASH_REMATCH[3]}}
    elif [[ $s =~ $_ferrovel_cut_char ]]; then
      tail=${BASH_REMATCH[1]}
      [[ $tail == [$'\xc0'-$'\xdf']* ]] && code=2 || { [[ $tail == [$'\xe0'-$'\xef']* ]] && code=3 || code=4; }
      (( ${#tail} >= code )) || s=${s:0:${#s}-${#tail}}
    fi
  fi
  REPLY=$s
  return 0
}

# Appends $1 in a single write (the start and the prompt spell the same out: a call costs more than the
# write). Only a regular file, or none yet, is written: never through a link (it
# could name any file of the user's), never a FIFO (the prompt would wait for a reader) or a folder.
# bash cannot open with O_NOFOLLOW or O_NONBLOCK, so a file swapped in between the test and the open
# would still be opened; only the user's own processes can do that in the private folder. A failure is
# silent: the prompt is not the place for it.
_ferrovel_append() {
  [[ ! -L $_ferrovel_events && ( -f $_ferrovel_events && -w $_ferrovel_events ||
    ! -e $_ferrovel_events && -w $_ferrovel_dir ) ]] &&
    { builtin printf '%s' "$1" 2>/dev/null >>"$_ferrovel_events" || :; }
  return 0
}

# True when words $1... are redirections only (the program before them then runs bare).
_ferrovel_bare() {
  local w
  local -i target=0
  for w in "$@"; do
    if (( target )); then
      target=0 # the file of an operator written apart from it
      continue
    fi
    [[ $w == [\<\>]* || $w == [0-9]*[\<\>]* || $w == \&\>* ]] || return 1
    [[ $w == *[\<\>\&] ]] && target=1
  done
  return 0
}

# True when command line $1 runs an interactive program anywhere: after assignments, prefix words and one
# level of aliases, in every part of a list or pipeline.
_ferrovel_skipped() {
  local -
  local line=$1 part w name IFS rest
  local -a words parts more
  local -i expanded=0 i
  # Words are split here, never expanded as file names.
  set -f
  # Quoted text is an argument, never a command; then every operator ends a part. Each quoted string is
  # taken off the front of what is left, in bytes: one pass over the text.
  if [[ $line == *[\'\"]* ]]; then
    local LC_ALL=C
    (( ${#line} <= _ferrovel_skip_bytes )) || line=${line:0:_ferrovel_skip_bytes}
    rest=$line line=
    # The pattern is tried on the next 512 bytes first: matching costs what the text it is given takes.
    while [[ ${rest:0:512} =~ $_ferrovel_quoted ]] || (( ${#rest} > 512 )) && [[ $rest =~ $_ferrovel_quoted ]]; do
      line+=${BASH_REMATCH[1]}Q
      rest=${rest:${#BASH_REMATCH[0]}}
    done
    # A quote left open here was cut off at the limit, or opens a comment's text: what follows it
    # runs no command that could be told apart.
    (( ${#1} <= _ferrovel_skip_bytes )) || rest=${rest%%[\'\"]*}
    line+=$rest
  fi
  line=${line//$_ferrovel_operators/$'\n'}
  IFS=$'\n'
  parts=($line)
  IFS=$' \t'
  for part in "${parts[@]}"; do
    words=($part)
    i=0
    while (( i < ${#words[@]} )); do
      w=${words[i]}
      name=${w##*/}
      if [[ $w == [[:alpha:]_]*=* && ${w%%=*} != *[![:alnum:]_]* || -n ${_ferrovel_prefix_set[$name]-} || $w == -* ]]; then
        i+=1 # an assignment, a prefix word or an option of one
        continue
      fi
      if (( ! expanded )) && [[ -n ${BASH_ALIASES[$w]-} ]]; then
        more=(${BASH_ALIASES[$w]})
        words=("${more[@]}" "${words[@]:i+1}")
        expanded=1 i=0
        continue
      fi
      [[ -n ${_ferrovel_skip_set[$name]-} ]] && return 0
      for w in ${FERROVEL_SKIP[@]-}; do
        [[ $w == "$name" ]] && return 0
      done
      [[ -n ${_ferrovel_bare_set[$name]-} ]] && _ferrovel_bare "${words[@]:i+1}" && return 0
      break
    done
  done
  return 1
}

# REPLY = the name of the program that command text $1 runs first: its first word that is not an
# assignment, a prefix word, an option of one or a number (an option's value, as in `nice -n 5`), without
# quotes and without its folder; for a line of
# assignments only, the first variable's name and `=`. All that is shown of a line the user kept out of
# history: the arguments are where secrets go (`  export TOKEN=...`, `  curl -H 'Authorization: ...'`).
_ferrovel_program() {
  local -
  local w IFS=$' \t\n' first=
  set -f
  local -a words=(${1//$_ferrovel_operators/ })
  REPLY=
  for w in "${words[@]}"; do
    if [[ $w == [[:alpha:]_]*=* && ${w%%=*} != *[![:alnum:]_]* ]]; then
      [[ -n $first ]] || first=${w%%=*}=
    elif [[ -z ${_ferrovel_prefix_set[$w]-} && $w != -* && $w == *[![:digit:]]* ]]; then
      w=${w//[\'\"\\]/}
      REPLY=${w##*/}
      break
    fi
  done
  [[ -n $REPLY ]] || REPLY=$first
  REPLY=${REPLY:0:255}
  return 0
}

# The start of the line PS0 armed, from the DEBUG trap or, for a line that ran no simple command here,
# from the prompt. Bash copies a function's whole body at every call and runs each statement through
# much machinery, so this one holds only what a usual line needs, in as few statements as it can be;
# the rest is in functions called when needed. Its errors go nowhere, all through one redirection (each
# costs bash about ten system calls). It ends true: under extdebug a DEBUG trap's false skips the
# command.
_ferrovel_start() {
  _ferrovel_t=$_ferrovel_arm _ferrovel_hist=$_ferrovel_h _ferrovel_arm= _ferrovel_h= _ferrovel_pending=
  # Our trap alone, run at the top level (not by a prompt tool's function that took the trap over),
  # stands aside for the rest of the line and the prompt puts it back: any DEBUG trap costs every simple
  # command some 20 µs, which a loop typed at the prompt would pay on each turn. It is set to be ignored,
  # not taken away: bash puts back a trap that a function took away, not one it set.
  [[ ${1-} != solo ]] || { builtin trap '' DEBUG; _ferrovel_off=1; }
  # A subshell (`set -o functrace` passes the trap on) leaves the start to the shell itself, as does a
  # hook switched off. A prompt tool loaded later may have replaced PROMPT_COMMAND: the stop needs our
  # entry, which is first in it unless someone put theirs before (_ferrovel_check). All in one word
  # and one pattern: `0:` and then PROMPT_COMMAND.
  [[ $BASH_SUBSHELL${FERROVEL_HOOK_OFF:+off}:${PROMPT_COMMAND-} == $_ferrovel_on_glob &&
    ( -z $_ferrovel_app || -e $_ferrovel_app ) ]] || _ferrovel_check || return 0
  # The first simple command the line runs here, as bash shows it; none when the trap first met it at
  # our own prompt entry, or when the prompt starts the line (this assignment is then bash's command).
  _ferrovel_first=${BASH_COMMAND/#_ferrovel_*}
  # The newest history entry is this line, unless history left it out (ignorespace, HISTIGNORE) or
  # erased an older copy of it (erasedups): in both cases the history number stays. An entry that
  # changed is this line; an unchanged entry is this line again if the line runs the same first command
  # as when that entry was new. Anything else is a line history does not hold (_ferrovel_unkept). The
  # entry reaches a variable through the scratch file (a builtin's output cannot reach one without a
  # fork in bash before 5.3), which is overwritten in place, the entry ending at a NUL: truncating a
  # file and writing it again makes ext4 flush it to disk, which would cost more than all the rest.
  # mapfile reads it whatever IFS holds (`IFS= read` costs three times as much), on fd 3, opened before
  # fc writes and read after: a redirection to the descriptor open() returns anyway costs two system
  # calls instead of ten. fc puts a tab and a space before the entry (a tab alone in posix mode, see
  # _ferrovel_frame) and a newline after it. The same steps read the history at the first prompt
  # (_ferrovel_history).
  if [[ -o history && ! -L $_ferrovel_scratch && ( -f $_ferrovel_scratch || ! -e $_ferrovel_scratch ) ]] &&
    { builtin fc -ln -1; builtin printf '\0'; builtin mapfile -t -d '' -n 1 -u 3 _ferrovel_lines; } 1<>"$_ferrovel_scratch" 3<"$_ferrovel_scratch"; then
    [[ -n ${_ferrovel_lines-} && ! -o posix ]] && _ferrovel_newest=${_ferrovel_lines:2:-1} || _ferrovel_frame
    # (History numbers are digits: no pattern characters.)
    [[ $_ferrovel_hist != $_ferrovel_last_hist || $_ferrovel_newest != "$_ferrovel_last_text" ||
      $_ferrovel_first == "$_ferrovel_last_first" ]] &&
      _ferrovel_cmd=$_ferrovel_newest _ferrovel_last_first=$_ferrovel_first _ferrovel_last_hist=$_ferrovel_hist \
        _ferrovel_last_text=$_ferrovel_newest || _ferrovel_unkept
  else
    _ferrovel_cmd=$_ferrovel_first
  fi
  # Most lines are one simple command in printable ASCII without quotes or backslashes (its own JSON
  # text, and only spaces part its words), led by a plain word: that word decides. The rest get the full
  # look, which comes to the same for a plain line. Each test here costs bash about as much as a
  # statement, and a `case` expands its word once for all of its patterns: the second one's word is
  # empty for a plain word that names no program of the lists, no alias and no folder, in a line of at
  # most 2800 bytes while FERROVEL_SKIP is empty; `skip` for a program to skip.
  case $_ferrovel_cmd in
    '' | $_ferrovel_special | $_ferrovel_beyond | $_ferrovel_odd_start) _ferrovel_look || return 0 ;;
    *)
      _ferrovel_w=${_ferrovel_cmd/ *}
      case ${_ferrovel_kind[$_ferrovel_w]-}${BASH_ALIASES[$_ferrovel_w]+alias}${_ferrovel_w//[!=\/]}${FERROVEL_SKIP[*]:+list}${_ferrovel_cmd:2800:1} in
        '') ;;
        skip) return 0 ;;
        *) _ferrovel_look || return 0 ;;
      esac
      ;;
  esac
  # Whether the line may end the shell itself is asked only when the shell ends (_ferrovel_exit), of
  # the last start's _ferrovel_cmd and _ferrovel_first.
  _ferrovel_pending=$_ferrovel_session_id$(( ++_ferrovel_seq ))
  # The folder is escaped once for as long as the shell stays in it (the pattern, see _ferrovel_ps0_seen).
  [[ $PWD == $_ferrovel_pwd ]] || _ferrovel_place
  # The write is spelled out here and in the prompt rather than called (see _ferrovel_append), its test
  # turned round so that the function ends true. The time is the seconds and the first three digits
  # after the decimal sign (one byte in every locale).
  [[ -L $_ferrovel_events || ! -f $_ferrovel_events && ( -e $_ferrovel_events || ! -w $_ferrovel_dir ) ]] ||
    { builtin printf '%s' "$_ferrovel_line_v${_ferrovel_t::-7}${_ferrovel_t: -6:3}$_ferrovel_line_id$_ferrovel_pending$_ferrovel_line_start$_ferrovel_cmd$_ferrovel_line_end" >>"$_ferrovel_events" || :; }
} 2>/dev/null

# The rare cases of _ferrovel_start, each in a function of its own so that a usual line does not pay
# for copying it.

# True when the start may go on although its first test failed: the hook is on, in the shell itself,
# and our prompt entry is in PROMPT_COMMAND, or back in it where a prompt tool took it out.
_ferrovel_check() {
  (( BASH_SUBSHELL == 0 )) && [[ -z ${FERROVEL_HOOK_OFF-} && ( -z $_ferrovel_app || -e $_ferrovel_app ) ]] &&
    { [[ ${PROMPT_COMMAND[*]-} == $_ferrovel_entry_glob ]] || _ferrovel_add_prompt; }
}

# _ferrovel_newest = the entry in _ferrovel_lines without fc's frame, in posix mode or none.
_ferrovel_frame() {
  _ferrovel_newest=${_ferrovel_lines-}
  [[ -z $_ferrovel_newest ]] ||
    { [[ -o posix ]] && _ferrovel_newest=${_ferrovel_newest:1:-1} || _ferrovel_newest=${_ferrovel_newest:2:-1}; }
  return 0
}

# A line that history does not hold, known only by its first command (as bash shows it, aliases
# expanded), is shown by its program's name alone: the user kept it out of history (a leading space
# under ignorespace, or HISTIGNORE), the usual way to type a secret.
_ferrovel_unkept() {
  local REPLY
  _ferrovel_program "$_ferrovel_first"
  _ferrovel_cmd=$REPLY _ferrovel_last_hist=$_ferrovel_hist _ferrovel_last_text=$_ferrovel_newest
}

# The full look at a line that is not plain (see _ferrovel_start): false when it is no command to show;
# else _ferrovel_cmd becomes its JSON string's inside.
_ferrovel_look() {
  _ferrovel_w=${_ferrovel_cmd#"${_ferrovel_cmd%%[![:space:]]*}"}
  _ferrovel_w=${_ferrovel_w%%[[:space:]]*}
  # A line that ran nothing here and that history does not hold is no command to show; leaving the shell
  # is no work either (and `exit` after a failed command would end with that failure); nor is a comment,
  # which reaches here only through the prompt since it runs nothing.
  [[ -n $_ferrovel_cmd && $_ferrovel_w != exit && $_ferrovel_w != logout && ( -n $_ferrovel_first || $_ferrovel_w != \#* ) ]] ||
    return 1
  # A simple command led by a plain word: that word decides. The rest get the full look.
  if [[ $_ferrovel_cmd == *[\;\|\&\(\)\{\}\'\"\\$'\n']* || $_ferrovel_w == *=* || $_ferrovel_w == -* ||
    -n ${_ferrovel_prefix_set[$_ferrovel_w]-} || -n ${BASH_ALIASES[$_ferrovel_w]-} ||
    -n ${_ferrovel_bare_set[${_ferrovel_w##*/}]-} || ${#FERROVEL_SKIP[@]} -gt 0 ]]; then
    _ferrovel_skipped "$_ferrovel_cmd" && return 1
  elif [[ -n ${_ferrovel_skip_set[${_ferrovel_w##*/}]-} ]]; then
    return 1
  fi
  # Plain printable ASCII without quotes or backslashes is its own JSON text; the rest is escaped. The
  # folder takes at most 1 KiB and the command 2800 bytes, which keeps the line under 4 KiB.
  [[ $_ferrovel_cmd != *[![:ascii:]]* && $_ferrovel_cmd != *[[:cntrl:]\\\"]* && ${#_ferrovel_cmd} -le 2800 ]] && return 0
  local REPLY
  _ferrovel_json "$_ferrovel_cmd" 2800
  _ferrovel_cmd=$REPLY
  return 0
}

# _ferrovel_folder = the working folder ($PWD, and _ferrovel_pwd a pattern that only it matches) as a
# JSON string's inside.
_ferrovel_place() {
  local REPLY
  _ferrovel_literal "$PWD"
  _ferrovel_pwd=$REPLY _ferrovel_folder=$PWD
  if [[ $PWD == *[![:ascii:]]* || $PWD == *[[:cntrl:]\\\"]* || ${#PWD} -gt 1024 ]]; then
    _ferrovel_json "$PWD" 1024
    _ferrovel_folder=$REPLY
  fi
  _ferrovel_line_end="\",\"folder\":\"$_ferrovel_folder\"$_ferrovel_term}"$'\n'
  return 0
}

# _ferrovel_newest = the newest history entry, empty when history holds none; false when it cannot be
# read. The same steps as in _ferrovel_start; the caller sends errors away.
_ferrovel_history() {
  [[ ! -L $_ferrovel_scratch && ( -f $_ferrovel_scratch || ! -e $_ferrovel_scratch ) ]] &&
    { builtin fc -ln -1; builtin printf '\0'; } 1<>"$_ferrovel_scratch" || return 1
  builtin mapfile -t -d '' -n 1 -u 3 _ferrovel_lines 3<"$_ferrovel_scratch" || _ferrovel_lines=()
  _ferrovel_newest=${_ferrovel_lines[0]-}
  [[ -z $_ferrovel_newest ]] ||
    { [[ -o posix ]] && _ferrovel_newest=${_ferrovel_newest:1:-1} || _ferrovel_newest=${_ferrovel_newest:2:-1}; }
  return 0
}

_ferrovel_stop() {
  _ferrovel_append "{\"v\":1,\"ts\":$(( ${EPOCHREALTIME//[![:digit:]]/} / 1000 )),\"src\":\"shell\",\"id\":\"$_ferrovel_pending\",\"event\":\"stop\",\"exit\":$1}"$'\n'
  _ferrovel_pending=
  return 0
}

# Our PROMPT_COMMAND entry: `_ferrovel_prompt "$_" && _ferrovel_rearm "$_"`. It hands $? and $_ on to
# the entries after it, and the && keeps a failure status from ending a `set -e` shell or firing an ERR
# trap. Our DEBUG trap comes back in the entry's last command, so that it meets no command of ours.
_ferrovel_prompt() {
  # $? must be read first: any statement before this would replace it.
  _ferrovel_status=$?
  # A line that ran no simple command here never reached the DEBUG trap (or it is not ours now): start
  # it now, at its time.
  [[ -z $_ferrovel_arm ]] || _ferrovel_start
  # An empty line or Ctrl-C at the prompt ran nothing: only a start gets a stop.
  [[ -z $_ferrovel_pending ]] || {
    _ferrovel_t=$EPOCHREALTIME
    [[ ! -L $_ferrovel_events && ( -f $_ferrovel_events || ! -e $_ferrovel_events && -w $_ferrovel_dir ) ]] &&
      { builtin printf '%s' "$_ferrovel_line_v${_ferrovel_t::-7}${_ferrovel_t: -6:3}$_ferrovel_line_id$_ferrovel_pending$_ferrovel_line_stop$_ferrovel_status}"$'\n' >>"$_ferrovel_events" || :; } 2>/dev/null
    _ferrovel_pending=
  }
  # The first prompt, and a PS0 that changed since, take a closer look (_ferrovel_prompt_check).
  [[ ${PS0-} == $_ferrovel_ps0_seen ]] || _ferrovel_prompt_check
  (( _ferrovel_status == 0 )) || { _ferrovel_rearm; return "$_ferrovel_status"; }
}

# Puts our DEBUG trap back if it took itself away. True.
_ferrovel_rearm() {
  (( _ferrovel_off == 0 )) || { _ferrovel_off=0; builtin trap -- "$_ferrovel_solo" DEBUG; }
}

# At the first prompt, the setup; at every prompt where PS0 changed, our part put back if it is gone.
_ferrovel_prompt_check() {
  (( _ferrovel_ready )) || _ferrovel_setup
  [[ ${PS0-} == $_ferrovel_ps0_glob ]] || _ferrovel_add_ps0
  local REPLY
  _ferrovel_literal "${PS0-}"
  _ferrovel_ps0_seen=$REPLY
}

# REPLY = a pattern that $1 alone matches, in every locale and with extglob: its pattern characters
# (and the parenthesis that would open an extglob group) behind a backslash.
_ferrovel_literal() {
  REPLY=${1//\\/\\\\}
  REPLY=${REPLY//\*/\\*}
  REPLY=${REPLY//\?/\\?}
  REPLY=${REPLY//\[/\\[}
  REPLY=${REPLY//\(/\\(}
  return 0
}

_ferrovel_exit() {
  local -i st=$?
  # Only the shell that armed the start stops it.
  if [[ -n $_ferrovel_pending ]] && (( BASH_SUBSHELL == 0 )) && [[ $BASHPID == "$_ferrovel_session_pid" ]]; then
    # Unless the line ran `exit`, or errexit ended the shell on a failure, the shell is going away under
    # the command: its terminal closed. $? is stale then; record the command as ended by SIGHUP.
    [[ $_ferrovel_cmd$_ferrovel_first == *exit* || $_ferrovel_cmd$_ferrovel_first == *logout* ]] ||
      [[ $- == *e* && st -ne 0 ]] || st=129
    _ferrovel_stop "$st"
  fi
  # Forking is fine now, once: the scratch file goes with the shell.
  [[ -f $_ferrovel_scratch && ! -L $_ferrovel_scratch ]] && { command rm -f -- "$_ferrovel_scratch" 2>/dev/null || :; }
  return "$st"
}

# Puts back the status $1 (and, as the last argument, $_) for trap text that follows ours.
_ferrovel_restore() {
  return "$1"
}

# Both put our entry back where a prompt tool took it out; a variable the user has made readonly since
# is left alone, and the hook misses what it needed, silently (false: the entry is not there).
_ferrovel_add_prompt() {
  local -
  set +u
  [[ ${PROMPT_COMMAND@a} != *r* ]] || return 1
  if [[ -n ${PROMPT_COMMAND+set} && ${PROMPT_COMMAND@a} == *a* ]]; then
    PROMPT_COMMAND=("$_ferrovel_entry" "${PROMPT_COMMAND[@]}")
  else
    PROMPT_COMMAND=$_ferrovel_entry${PROMPT_COMMAND:+$'\n'$PROMPT_COMMAND}
  fi
  return 0
}

_ferrovel_add_ps0() {
  local -
  set +u
  [[ ${PS0@a} == *r* ]] || PS0=$_ferrovel_ps0${PS0-}
  return 0
}

# _ferrovel_text = the trap text in `trap -p NAME` output ($1 = NAME) that the caller wrote to the scratch
# file; empty when there is none.
_ferrovel_read_trap() {
  local out=
  _ferrovel_text=
  IFS= builtin read -r -d '' out <"$_ferrovel_scratch" || :
  # `trap -- 'TEXT' NAME`, the text quoted by bash itself for the shell to read back.
  [[ $out == "trap -- '"*"' $1"$'\n' ]] || return 0
  out=${out#trap -- }
  builtin eval "_ferrovel_text=${out%" $1"$'\n'}"
  return 0
}

# Sets our DEBUG trap; a trap the user set before ($1) runs after ours and sees the status and $_ it
# would have seen alone. Alone, our trap takes itself away once the start is written (see
# _ferrovel_start); only at the top level: inside a function (a prompt tool that calls our trap text
# from its own) bash has hidden the trap, and it is the tool's. A trap of ours from an earlier load of
# this file, perhaps of an older version, is replaced, and the user's trap after it kept.
_ferrovel_debug_trap() {
  local user=$1
  if [[ $user == *_ferrovel_* ]]; then
    [[ $user == *_ferrovel_restore*$'\n'* ]] && user=${user#*_ferrovel_restore*$'\n'} || user=
  fi
  if [[ -z $user ]]; then
    builtin trap "$_ferrovel_solo" DEBUG
  else
    builtin trap '_ferrovel_trap_status=$? _ferrovel_trap_arg=$_
[[ -z $_ferrovel_arm ]] || _ferrovel_start
_ferrovel_restore "$_ferrovel_trap_status" "$_ferrovel_trap_arg" && : "$_ferrovel_trap_arg"
'"$user" DEBUG
  fi
  return 0
}

# Sets our EXIT trap, with the user's after it.
_ferrovel_exit_trap() {
  _ferrovel_text=
  [[ ! -L $_ferrovel_scratch ]] && { builtin trap -p EXIT && builtin printf '\0'; } 2>/dev/null 1<>"$_ferrovel_scratch" &&
    _ferrovel_read_trap EXIT
  [[ $_ferrovel_text == *_ferrovel_exit* ]] ||
    builtin trap "_ferrovel_exit && :${_ferrovel_text:+$'\n'$_ferrovel_text}" EXIT
  return 0
}

# At the first prompt: an EXIT trap that the rest of the start-up files set after this file was read. (A
# DEBUG trap cannot be read from a function, where bash hides it; one set later than ours replaces it,
# and the starts then come from the prompt, with the time PS0 took.)
_ferrovel_setup() {
  _ferrovel_ready=1
  _ferrovel_exit_trap
  # What history holds before the first line, which PS0 then compares with: the saved history loaded
  # after the start-up files, or nothing. A first line kept out of history is then seen as such, not
  # shown as the last line of an earlier session. Its whole text stands for its first command, so that
  # the same line again (kept out by ignoredups) is still told apart from one with another first command.
  _ferrovel_last_hist=$HISTCMD _ferrovel_newest=
  _ferrovel_history 2>/dev/null || :
  _ferrovel_last_text=$_ferrovel_newest _ferrovel_last_first=$_ferrovel_newest
}

# The DEBUG trap is read here, outside any function.
_ferrovel_text=
[[ ! -L $_ferrovel_scratch ]] && { builtin trap -p DEBUG && builtin printf '\0'; } 2>/dev/null 1<>"$_ferrovel_scratch" &&
  _ferrovel_read_trap DEBUG
_ferrovel_debug_trap "$_ferrovel_text"
_ferrovel_exit_trap
# What earlier versions of this file left, when .bashrc is read again: their prompt entry becomes
# today's, and their PS0 part goes (today's comes first in PS0, below).
_ferrovel_text='_ferrovel_prompt "$_" && : "$_"'
if [[ ${PROMPT_COMMAND[*]-} == *"$_ferrovel_text"* && ${PROMPT_COMMAND@a} != *r* ]]; then
  if [[ ${PROMPT_COMMAND@a} == *a* ]]; then
    PROMPT_COMMAND=("${PROMPT_COMMAND[@]//"$_ferrovel_text"/"$_ferrovel_entry"}")
  else
    PROMPT_COMMAND=${PROMPT_COMMAND//"$_ferrovel_text"/"$_ferrovel_entry"}
  fi
fi
_ferrovel_text='${_ferrovel_none[${_ferrovel_arm:=$EPOCHREALTIME ${HISTCMD-0}}]-}'
[[ ${PS0-} != *"$_ferrovel_text"* ]] || PS0=${PS0//"$_ferrovel_text"/}
[[ ${PROMPT_COMMAND[*]-} == *_ferrovel_prompt* ]] || _ferrovel_add_prompt
# First in PS0: a prompt tool that leaves a trailing backslash there (VTE's on some systems) would
# otherwise turn our expansion into text.
[[ ${PS0-} == *"$_ferrovel_ps0"* ]] || _ferrovel_add_ps0

(( _ferrovel_aliases )) && \builtin shopt -s expand_aliases
[[ -z ${_ferrovel_nounset-} ]] || set -u
\builtin unset _ferrovel_aliases _ferrovel_nounset
return 0
