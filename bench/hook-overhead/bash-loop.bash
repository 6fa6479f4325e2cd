# Runs what bash does around one typed command line, N times, and prints the microseconds a line costs:
# PROMPT_COMMAND runs, history takes the line, PS0 is expanded, then a builtin command runs (the DEBUG
# trap fires before it). Usage: bash --norc -i bash-loop.bash ferrovel|date|none N [hook file]
# The modes simple-ferrovel and simple-none run N simple commands inside one line instead: what the hook
# costs each command of a loop typed at the prompt.
set -o history
HISTFILE=
mode=$1
n=$2
case $mode in
  ferrovel | simple-ferrovel) source "$3" ;;
  # What common notifiers do: fork `date` for the start time and again for the end time.
  date)
    trap '[[ -n ${_bench_armed-} ]] && { _bench_armed=; _bench_t0=$(date +%s); }' DEBUG
    PS0='${_bench_nil:(_bench_armed=1,0):0}'
    _bench_nil=
    PROMPT_COMMAND='_bench_t1=$(date +%s)' ;;
  none | simple-none) ;;
esac
cmd='make -j8 all'
i=0
# One turn is what bash does between two lines: PROMPT_COMMAND for the line before (and before the
# first), then reading a line: history takes it and PS0 is expanded. In a function, where bash runs no
# DEBUG trap: the loop is no command of the user's, and only the line's own command meets the trap. (At
# a terminal PROMPT_COMMAND runs at the top level, where a DEBUG trap that is set fires for each of its
# commands: ours is not set then, the date style's is, which makes that style a little cheaper here.)
_bench_turn() {
  eval "${PROMPT_COMMAND-}"
  (( i++ < n )) || return 1
  builtin history -s "$cmd"
  : "${PS0@P}"
}
t0=${EPOCHREALTIME//[![:digit:]]/}
if [[ $mode == simple-* ]]; then
  _bench_turn
  while (( i++ < 2 * n )); do
    :
  done
  eval "${PROMPT_COMMAND-}"
else
  while _bench_turn; do
    true
  done
fi
t1=${EPOCHREALTIME//[![:digit:]]/}
builtin printf '%s\n' "$(( (t1 - t0) * 1000 / n ))e-3"
