# Feeds N command lines to an interactive zsh on its standard input, with the preexec and precmd hooks of
# one setup, and prints the microseconds a command costs. Unlike zsh-loop.zsh, the shell's own loop runs
# the hooks around each line (reading it, history, the prompt), as for lines typed at a prompt.
# Usage: zsh -f zsh-typed.zsh ferrovel|date|empty|none N [hook file]
zmodload zsh/datetime
mode=$1
n=$2
input=$(mktemp)
result=$(mktemp)
{
  case $mode in
    (ferrovel) print -r -- "source ${(q)3}" ;;
    # What common notifiers do: fork `date` for the start time and again for the end time.
    (date)
      print -r -- '_bench_pre() { _bench_t0=$(date +%s) }; _bench_post() { _bench_t1=$(date +%s) }'
      print -r -- 'preexec_functions=(_bench_pre); precmd_functions=(_bench_post)' ;;
    (empty)
      print -r -- '_bench_pre() { }; _bench_post() { }'
      print -r -- 'preexec_functions=(_bench_pre); precmd_functions=(_bench_post)' ;;
  esac
  print -r -- 'zmodload zsh/datetime; _bench_started=$EPOCHREALTIME'
  # A builtin, so that the command itself costs next to nothing; its words are a typical short line's.
  repeat $n print -r -- 'true make -j8 all'
  print -r -- "print \$(( (EPOCHREALTIME - _bench_started) * 1e6 / $n )) >${(q)result}"
} >$input
zsh -f -i <$input >/dev/null 2>&1
print -r -- "$(<$result)"
rm -f -- $input $result
