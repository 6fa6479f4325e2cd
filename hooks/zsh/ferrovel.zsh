# Ferrovel's zsh hook. Before each command it appends a "start" line, after it a "stop" line with the
# exit status, to events.ndjson in the folder this file lives in. The setup script copies it there and
# sources it from a marked block in .zshrc.
#
# Settings (put them in .zshrc, after Ferrovel's block):
#   FERROVEL_HOOK_OFF=1          switches the hook off
#   FERROVEL_SKIP+=(name ...)    more programs to keep off the board; editors, pagers, ssh, tmux,
#                                top-like tools and REPLs are skipped already
#
# Rules this file keeps: no fork per command (a prompt must stay instant), nothing printed, every line
# goes out in one write to an O_APPEND descriptor (so lines from many shells never interleave), the
# user's options cannot break it and it never changes $?. The descriptor stays open for the shell's life,
# close-on-exec (no program the shell runs inherits it); before each line the hook checks that the path
# still names the file it holds, and opens the path afresh once it does not (never through a link, never
# anything but a regular file).

[[ -o interactive ]] || return 0

# Parse the rest again with aliases off, so that a user's aliases cannot reshape the functions below,
# and so that every function defined there runs with zsh's own options, whatever the user has set.
# Multibyte is off there too: the hooks' tests look at bytes (ASCII or not), which costs a fraction of
# decoding characters; the functions that judge characters turn it on for themselves.
if [[ ${_ferrovel_loading-} != 1 ]]; then
  typeset -g _ferrovel_loading=1 _ferrovel_file=${${(%):-%x}:A}
  builtin emulate zsh -o no_aliases -o no_multibyte -c 'builtin source $_ferrovel_file' || :
  builtin unset _ferrovel_loading || :
  return 0
fi

# Time without forking `date`; without it the hook stays off rather than slow down every prompt.
zmodload zsh/datetime 2>/dev/null || return 0
# sysopen/syswrite write a line in one call whatever its length; `print >>` is the fallback.
zmodload zsh/system 2>/dev/null
# zstat alone (not the module's `stat`, which would hide the user's stat program).
zmodload -F zsh/stat b:zstat 2>/dev/null

typeset -g _ferrovel_events=${_ferrovel_file:h}/events.ndjson
# The installed program that reads the events, as it recorded itself (a build-tree run records none). Once it
# is removed the hook stays quiet, so the file stops growing with nobody to read it: one stat per command.
typeset -g _ferrovel_app=
[[ -f ${_ferrovel_file:h}/app-path && ! -L ${_ferrovel_file:h}/app-path ]] &&
  { builtin read -r _ferrovel_app <${_ferrovel_file:h}/app-path || : } 2>/dev/null
# Ids are unique across shells: the pid tells concurrent shells apart, the load time a reused pid (and
# `exec zsh`), the counter the commands of one shell. Kept on a reload of .zshrc, never exported, so a
# child shell starts its own series.
() {
  local -a t=($epochtime)
  typeset -g _ferrovel_session=${_ferrovel_session:-zsh-$$-$(( t[1]*1000 + t[2]/1000000 ))}
}
typeset -gi _ferrovel_seq=${_ferrovel_seq:-0}
# Where this shell runs, so a click on its train can bring the terminal (and tmux pane) to the front.
# Gathered once: none of it changes for the life of the shell. Only plain values go in, short enough that
# the line stays under 4 KiB; anything odd is left out rather than escaped.
() {
  local t="\"pid\":$$"
  [[ ${WINDOWID-} == <1-4294967295> ]] && t+=",\"window\":$WINDOWID"
  [[ -n ${TMUX-} && $TMUX != *[^\ -~]* && $TMUX != *[\\\"]* && ${#TMUX} -le 52 && ${TMUX_PANE-} == %<0-99999> ]] &&
    t+=",\"tmux\":\"$TMUX\",\"pane\":\"$TMUX_PANE\""
  [[ -n ${TERM_PROGRAM-} && $TERM_PROGRAM != *[^\ -~]* && $TERM_PROGRAM != *[\\\"]* ]] &&
    t+=",\"program\":\"${TERM_PROGRAM[1,16]}\""
  typeset -g _ferrovel_term=",\"term\":{$t}"
}
# The id of the command that started and has not stopped yet; empty when none. Its line as typed, kept
# while it runs (zsh's history holds it as long), tells zshexit whether it may leave the shell itself.
typeset -g _ferrovel_pending=${_ferrovel_pending-} _ferrovel_running=
# The hooks' scratch values: plain assignments cost less than declaring locals on every command.
typeset -g _ferrovel_status= _ferrovel_line= _ferrovel_w=
# The constant parts of every line, and the end of a start line (folder and terminal) for the folder the
# last start was in.
typeset -g _ferrovel_head='{"v":1,"ts":' _ferrovel_src=',"src":"shell","id":"' _ferrovel_cmd='","event":"start","cmd":"'
typeset -g _ferrovel_pwd= _ferrovel_tail=
# The events file's descriptor, held for the shell's life (-1: none), and the identity (device:inode) of
# the file it was opened on. Kept on a reload of .zshrc, so that the file is not opened twice.
typeset -g _ferrovel_fd=${_ferrovel_fd:--1} _ferrovel_fd_id=${_ferrovel_fd_id-}
typeset -gi _ferrovel_bytes=0

# Programs that take over the terminal until the user leaves them: their run says nothing about work
# being done. Skipped wherever they appear as a command in the line.
typeset -ga _ferrovel_skip_default=(
  vi vim nvim view gvim nano pico micro emacs emacsclient hx helix kak joe ne ed mg
  less more most man info bat
  ssh mosh telnet sftp ftp
  tmux screen byobu zellij
  top htop btop atop gtop nvtop iotop glances watch nmon
  ipython bpython ptpython irb pry ghci psql mysql mariadb sqlite3 redis-cli mongosh sqlcmd
  tig lazygit ranger nnn lf mc vifm mutt neomutt weechat irssi
)
# Programs that are interactive only when run without arguments (a REPL or a nested shell).
typeset -ga _ferrovel_bare_default=(
  python python2 python3 node deno bun ruby perl php lua luajit R julia scala clojure erl iex guile
  sbcl racket ocaml swift bc dc gdb lldb sh bash zsh fish dash ksh tcsh csh nu su
)
(( ${+FERROVEL_SKIP} )) || typeset -ga FERROVEL_SKIP=()

# Words that run the command after them, and so are looked past when naming the program.
typeset -ga _ferrovel_prefixes=(sudo doas command builtin exec nocorrect noglob time nice nohup env -)

# The lists as sets, for lookups that cost the same however long the lists grow.
() {
  local name
  typeset -gA _ferrovel_skip_set _ferrovel_bare_set _ferrovel_prefix_set
  for name in $_ferrovel_skip_default; do _ferrovel_skip_set[$name]=1; done
  for name in $_ferrovel_bare_default; do _ferrovel_bare_set[$name]=1; done
  for name in $_ferrovel_prefixes; do _ferrovel_prefix_set[$name]=1; done
  # Every first word that needs more than one look, for the common case's single test.
  typeset -gA _ferrovel_first=(exit 1 logout 1 bye 1)
  for name in $_ferrovel_skip_default $_ferrovel_bare_default $_ferrovel_prefixes; do _ferrovel_first[$name]=1; done
}
typeset -gi _ferrovel_syswrite=${+builtins[syswrite]} _ferrovel_zstat=${+builtins[zstat]}

# REPLY = the longest prefix of $1 whose JSON string form (the inside of the quotes) takes at most $2
# bytes, in that form: cut at a character, never inside an escape. Invalid UTF-8 becomes U+FFFD.
# Control characters are escaped.
_ferrovel_json() {
  local s=$1
  local -i budget=$2
  if [[ $s != *[^\ -~]* ]]; then
    # Printable ASCII only, the common case: bytes are characters. No character takes less than a byte,
    # so nothing past the budget can fit; cutting there first keeps the work small for any length.
    (( ${#s} > budget )) && s=${s[1,budget]}
    s=${s//\\/\\\\}
    s=${s//\"/\\\"}
    if (( ${#s} > budget )); then
      # Both escapes are a backslash and one more character, so a run of backslashes at the cut pairs
      # up from its start: an odd run ends in half an escape, which goes.
      s=${s[1,budget]}
      local run=${s##*[^\\]}
      (( ${#run} % 2 )) && s=${s[1,-2]}
    fi
    REPLY=$s
    return
  fi
  # Characters are judged as UTF-8 whatever the user's locale and options; C.UTF-8 ships with glibc.
  local LC_ALL=C.UTF-8
  setopt localoptions multibyte
  (( ${#s} > budget )) && s=${s[1,budget]}
  # The C library also decodes forms beyond U+10FFFF, which are no characters: JSON readers refuse them.
  if [[ ${#${:-$'\xc3\xa9'}} == 1 ]] && { [[ $s == *[[:INVALID:][:INCOMPLETE:]]* ]] || _ferrovel_beyond $s; }; then
    local out= c
    local -i n
    for c in ${(s::)s}; do
      if [[ $c == [[:INVALID:][:INCOMPLETE:]] ]]; then
        c=$'\xef\xbf\xbd'
      elif (( #c > 0x10ffff )); then
        # One U+FFFD for each of its four to six bytes, as for any byte that starts no character.
        (( n = #c > 0x3ffffff ? 6 : #c > 0x1fffff ? 5 : 4 ))
        c=${(pl:n::\xef\xbf\xbd:)}
      fi
      out+=$c
    done
    s=$out
  fi
  _ferrovel_escape $s
  (( _ferrovel_bytes > budget )) || return 0
  # Escapes and characters take from one to six bytes, and a longer prefix never takes fewer: search
  # for the longest prefix that fits, at most a dozen steps over the budget's characters.
  local -i lo=0 hi=${#s} mid
  local best=
  while (( hi - lo > 1 )); do
    mid=$(( (lo + hi) / 2 ))
    _ferrovel_escape ${s[1,mid]}
    if (( _ferrovel_bytes <= budget )); then
      lo=mid
      best=$REPLY
    else
      hi=mid
    fi
  done
  REPLY=$best
}

# True when $1 holds the first bytes of a form beyond U+10FFFF.
_ferrovel_beyond() {
  setopt localoptions nomultibyte
  [[ $1 == *($'\xf4'[$'\x90'-$'\xbf']|[$'\xf5'-$'\xfd'])* ]]
}

# REPLY = $1 escaped for a JSON string, _ferrovel_bytes = its length in bytes.
_ferrovel_escape() {
  local s=${1//\\/\\\\}
  s=${s//\"/\\\"}
  [[ $s == *$'\0'* ]] && s=${s//$'\0'/\\u0000}
  if [[ $s == *[$'\x01'-$'\x1f']* ]]; then
    s=${s//$'\n'/\\n}
    s=${s//$'\t'/\\t}
    s=${s//$'\r'/\\r}
    local -i code
    local ch
    for code in {1..31}; do
      ch=${(#)code}
      [[ $s == *$ch* ]] && s=${s//$ch/\\u00${(l:2::0:)$(( [##16] code ))}}
    done
  fi
  REPLY=$s
  setopt localoptions nomultibyte
  _ferrovel_bytes=${#s}
}

# The events file stays open for the shell's life: opening it for every line cost more than the rest of
# the hook. Before each line, one look (an fstat of the kept descriptor and a stat of the path) tells
# whether the path still names the file held; once the file was removed, replaced or rotated away it is
# let go and the path opened afresh. Only a regular file, or none yet, is opened: never through a link
# (it could name any file of the user's), never a FIFO (the prompt would wait for a reader) or a folder.
# A failure is silent (the prompt is not the place for it); the file tests cost less than sending error
# output away each time, and nofollow and nonblock keep a file swapped in between the test and the open
# from doing harm. Close-on-exec: no program the shell runs inherits it. Returns non-zero when no line
# may be written now.
_ferrovel_open() {
  # Without zsh/system there is no descriptor to keep: the line goes out through `print`, after the same
  # tests, and the caller writes nothing more.
  (( _ferrovel_syswrite )) || {
    [[ ! -L $_ferrovel_events && ( -f $_ferrovel_events && -w $_ferrovel_events || ! -e $_ferrovel_events && -w ${_ferrovel_events:h} ) ]] &&
      print -rn -- $_ferrovel_line >>$_ferrovel_events
    return 1
  }
  local fd
  local -a st
  # The descriptor held goes, unless it is no longer ours (closed and its number reused).
  (( _ferrovel_fd < 0 )) || {
    (( ! _ferrovel_zstat )) || { zstat -A st -f $_ferrovel_fd && [[ $st[1]:$st[2] == $_ferrovel_fd_id ]] } 2>/dev/null &&
      { exec {_ferrovel_fd}>&- } 2>/dev/null
    _ferrovel_fd=-1
  }
  [[ ! -L $_ferrovel_events && ( -f $_ferrovel_events && -w $_ferrovel_events || ! -e $_ferrovel_events && -w ${_ferrovel_events:h} ) ]] || return 1
  sysopen -a -m 600 -o cloexec,creat,nofollow,nonblock -u fd $_ferrovel_events 2>/dev/null || return 1
  # A FIFO with a reader, or a folder, swapped in between the test and the open.
  [[ -f /dev/fd/$fd ]] || { exec {fd}>&-; return 1 }
  (( ! _ferrovel_zstat )) || { zstat -A st -f $fd && _ferrovel_fd_id=$st[1]:$st[2] } 2>/dev/null
  _ferrovel_fd=$fd
}

# Appends one line in a single write (preexec and precmd spell the same out).
_ferrovel_write() {
  _ferrovel_line=$1
  [[ /dev/fd/$_ferrovel_fd -ef $_ferrovel_events ]] || _ferrovel_open && syswrite -o $_ferrovel_fd -- $_ferrovel_line
  return 0
}

# True when words[$1...] (of the caller) end the command without an argument: redirections only.
_ferrovel_bare() {
  local -i j=$1
  while (( j <= ${#words} )); do
    case ${words[j]} in
      ('|'|'||'|'&&'|';'|'&'|'|&'|'&|'|'&!'|';;'|')'|'}'|$'\n') return 0 ;;
      (*) [[ ${words[j]} == [\<\>]* || ${words[j]} == [0-9]*[\<\>]* || ${words[j]} == \&\>* ]] || return 1
        (( j += 2 )) ;;
    esac
  done
  return 0
}

# True when the command line, split into the caller's `words`, runs an interactive program anywhere:
# after assignments, prefix words and one level of aliases, in every part of a list or pipeline.
_ferrovel_skipped() {
  # Names are judged in characters, as the shell reads them.
  setopt localoptions multibyte
  local -i i=1 first=1 expanded=0
  local w name
  while (( i <= ${#words} )); do
    w=${words[i]}
    case $w in
      ('|'|'||'|'&&'|';'|'&'|'|&'|'&|'|'&!'|';;'|'('|')'|'{'|'}'|$'\n')
        first=1 ;;
      (*)
        if (( first )); then
          name=${${(Q)w}:t}
          if [[ $w == [[:alpha:]_]*=* && ${w%%=*} != *[^[:alnum:]_]* ]]; then
            : # an assignment before the command
          elif (( ${+_ferrovel_prefix_set[$name]} )) || [[ $w == -* ]]; then
            : # a prefix word or an option of one
          elif (( ! expanded )) && (( ${+aliases[$w]} )); then
            words=(${words[1,i-1]} ${(z)aliases[$w]} ${words[i+1,-1]})
            expanded=1
            continue
          else
            (( ${+_ferrovel_skip_set[$name]} || ${FERROVEL_SKIP[(Ie)$name]} )) && return 0
            (( ${+_ferrovel_bare_set[$name]} )) && _ferrovel_bare $(( i + 1 )) && return 0
            first=0
          fi
        fi ;;
    esac
    (( i++ ))
  done
  return 1
}

# REPLY = the name of the program that the caller's `words` run first: the first word that is not an
# assignment, a prefix word, an option of one or a number (an option's value, as in `nice -n 5`),
# unquoted and without its folder; for a line of
# assignments only, the first variable's name and `=`. All that is shown of a line the user kept out of
# history: the arguments are where secrets go (`  export TOKEN=...`, `  curl -H 'Authorization: ...'`).
_ferrovel_program() {
  setopt localoptions multibyte
  local w first=
  REPLY=
  for w in $words; do
    if [[ $w == [[:alpha:]_]*=* && ${w%%=*} != *[^[:alnum:]_]* ]]; then
      [[ -n $first ]] || first=${w%%=*}=
    elif [[ $w != (\||\|\||\&\&|\;|\&|\|\&|\&\||\&\!|\;\;|\(|\)|\{|\}|$'\n'|-*) ]] &&
        [[ $w != <-> ]] && (( ! ${+_ferrovel_prefix_set[$w]} )); then
      w=${(Q)w}
      REPLY=${${w//[\'\"\\]/}:t}
      break
    fi
  done
  [[ -n $REPLY ]] || REPLY=$first
  REPLY=${REPLY[1,255]}
}

_ferrovel_preexec() {
  # Plugins loaded after this file may have put their hooks first; an error in a hook stops the ones
  # after it, so keep ours at the front (for the coming prompt too).
  [[ ${precmd_functions[1]-} == _ferrovel_precmd && ${preexec_functions[1]-} == _ferrovel_preexec ]] || {
    precmd_functions=(_ferrovel_precmd ${precmd_functions:#_ferrovel_precmd})
    preexec_functions=(_ferrovel_preexec ${preexec_functions:#_ferrovel_preexec})
  }
  _ferrovel_pending=
  # $1 is the line as typed, empty when the shell keeps no history; then the line as the shell parsed it.
  # Held in $1 from here on, which saves declaring a local on every command.
  [[ -n ${1-} ]] || argv[1]=${3-}
  [[ -z ${FERROVEL_HOOK_OFF-} && -n $1 && ( -z $_ferrovel_app || -e $_ferrovel_app ) ]] || return 0
  _ferrovel_running=$1
  # Most lines are one command of plain printable words led by a program that is on no list: its text is
  # its own JSON, and nothing more needs a look. The rest take the long way below.
  _ferrovel_w=${1%% *}
  # (The class is printable ASCII but for ; | & ( ) { } ' " and backslash; one [[ ]] costs least.)
  if [[ $1 == (' '*|*[^\ -\!\#-%*-:\<-\[\]-z~]*) || $_ferrovel_w == (*[=/]*|-*) ||
        -v _ferrovel_first[$_ferrovel_w] || -v aliases[$_ferrovel_w] || ${#1} -gt 2800 ||
        -n $FERROVEL_SKIP && ${FERROVEL_SKIP[(Ie)$_ferrovel_w]} != 0 ]]; then
    local cmd=$1 w REPLY words
    words=(${=cmd})
    w=${words[1]-}
    # Leaving the shell is no work either (and `exit` after a failed command would end with that failure).
    [[ $w == (exit|logout|bye) ]] && return 0
    # A line of several commands, quotes or an alias is split as the shell parses it and every command in
    # it looked at; otherwise its first word decides.
    if [[ $cmd == *[\;\|\&\(\)\{\}\'\"\\$'\n']* || $w == *=* || $w == -* ]] ||
        (( ${+_ferrovel_prefix_set[$w]} || ${+aliases[$w]} )); then
      words=(${(z)cmd})
      _ferrovel_skipped && return 0
    else
      w=${w:t}
      (( ${+_ferrovel_skip_set[$w]} || ${FERROVEL_SKIP[(Ie)$w]} || ${+_ferrovel_bare_set[$w]} )) && {
        (( ${+_ferrovel_skip_set[$w]} || ${FERROVEL_SKIP[(Ie)$w]} )) && return 0
        _ferrovel_bare 2 && return 0
      }
    fi
    # A line that history leaves out for its leading space shows only its program.
    [[ $1 == ' '* && -o hist_ignore_space ]] && {
      words=(${(z)cmd})
      _ferrovel_program
      cmd=$REPLY
    }
    # Plain printable ASCII without quotes or backslashes is its own JSON text; the rest is escaped. The
    # command takes at most 2800 bytes and the folder 1 KiB, which keeps the line under 4 KiB.
    [[ $cmd == *[^\ -~]* || $cmd == *[\\\"]* ]] || (( ${#cmd} > 2800 )) && {
      _ferrovel_json $cmd 2800
      cmd=$REPLY
    }
    argv[1]=$cmd
  fi
  [[ $PWD == $_ferrovel_pwd ]] || _ferrovel_where
  _ferrovel_pending=$_ferrovel_session-$(( ++_ferrovel_seq ))
  # Everything a function call allocates comes from a fresh block of memory that the shell maps for it and
  # unmaps after it, and each page of that block the hook touches costs a fault: a line assembled piece
  # by piece leaves fewer copies behind than one word with many substitutions. The write is spelled out
  # here and in precmd rather than called, since a call costs more than the write itself.
  _ferrovel_line=$_ferrovel_head$(( ${(j:*1000+:)epochtime}/1000000 ))
  _ferrovel_line+=$_ferrovel_src$_ferrovel_pending
  _ferrovel_line+=$_ferrovel_cmd$1
  _ferrovel_line+=$_ferrovel_tail
  [[ /dev/fd/$_ferrovel_fd -ef $_ferrovel_events ]] || _ferrovel_open && syswrite -o $_ferrovel_fd -- $_ferrovel_line
  # Both hooks end on an assignment, whose status 0 is theirs: no `return`.
  _ferrovel_line=
}

# The end of a start line in this folder: the folder, escaped and cut to 1 KiB, and the terminal.
_ferrovel_where() {
  local REPLY=$PWD
  [[ $PWD == *[^\ -~]* || $PWD == *[\\\"]* ]] || (( ${#PWD} > 1024 )) && _ferrovel_json $PWD 1024
  _ferrovel_pwd=$PWD
  _ferrovel_tail="\",\"folder\":\"$REPLY\"$_ferrovel_term}"$'\n'
}

# The stop line for the pending command, with exit status $1.
_ferrovel_stop() {
  local -a t=($epochtime)
  _ferrovel_write "{\"v\":1,\"ts\":$(( t[1]*1000 + t[2]/1000000 )),\"src\":\"shell\",\"id\":\"$_ferrovel_pending\",\"event\":\"stop\",\"exit\":$1}"$'\n'
  _ferrovel_pending=
}

_ferrovel_precmd() {
  # $? must be read first: any statement before this would replace it.
  _ferrovel_status=$?
  _ferrovel_running=
  # An empty line, Ctrl-C at the prompt or a plugin redrawing the prompt run precmd with no command
  # behind it (and a stale $?): only a start that preexec armed gets a stop.
  [[ -n $_ferrovel_pending ]] || return 0
  _ferrovel_line="{\"v\":1,\"ts\":$(( ${(j:*1000+:)epochtime}/1000000 )),\"src\":\"shell\",\"id\":\"$_ferrovel_pending\",\"event\":\"stop\",\"exit\":$_ferrovel_status}"$'\n'
  [[ /dev/fd/$_ferrovel_fd -ef $_ferrovel_events ]] || _ferrovel_open && syswrite -o $_ferrovel_fd -- $_ferrovel_line
  _ferrovel_pending=
}

_ferrovel_zshexit() {
  local -i st=$?
  # A subshell such as `(exit 3)` runs zshexit too; only the shell that armed the start stops it.
  (( ZSH_SUBSHELL == 0 )) && [[ -n $_ferrovel_pending ]] || return 0
  # Unless the line itself ran `exit` (after a command whose status $? holds), the shell is going away
  # under the command: the terminal closed or the shell was killed. zsh reports the signal's number as
  # $? then (1 for a hangup), which would read as a failure; record it as ended by SIGHUP.
  [[ $_ferrovel_running == *(exit|logout|bye|exec)* ]] || st=129
  _ferrovel_stop $st
  return 0
}

_ferrovel_where
typeset -ga preexec_functions precmd_functions zshexit_functions
preexec_functions=(_ferrovel_preexec ${preexec_functions:#_ferrovel_preexec})
precmd_functions=(_ferrovel_precmd ${precmd_functions:#_ferrovel_precmd})
zshexit_functions=(${zshexit_functions:#_ferrovel_zshexit} _ferrovel_zshexit)
return 0
