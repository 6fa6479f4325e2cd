# Runs N typed command lines through a real interactive bash and prints the microseconds a line costs:
# the shell reads `true` N times from a file (no terminal, so no line editing; all else as at a
# terminal: history takes each line, PS0 is expanded, the DEBUG trap fires before the command, then
# PROMPT_COMMAND runs). Usage: bash --norc -i bash-loop.bash ferrovel|date|none N [hook file]
# The modes simple-ferrovel and simple-none run N turns of a loop inside one line instead (two simple
# commands each): what the hook costs a loop typed at the prompt.
# A synthetic loop cannot stand in for this: whatever runs the loop is a command that a DEBUG trap set
# by PROMPT_COMMAND meets, and a shell at a terminal runs none there.
mode=$1
n=$2
base=${TMPDIR:-/tmp}/ferrovel-bash-loop.$$
{
  builtin printf '%s\n' 'set -o history' 'HISTFILE=' 'PS1=' 'PS2='
  case $mode in
    ferrovel | simple-ferrovel) builtin printf 'source %q\n' "$3" ;;
    # What common notifiers do: fork `date` for the start time and again for the end time.
    date)
      builtin printf '%s\n' \
        "trap '[[ -n \${_bench_armed-} ]] && { _bench_armed=; _bench_t0=\$(date +%s); }' DEBUG" \
        "PS0='\${_bench_nil:(_bench_armed=1,0):0}'" '_bench_nil=' "PROMPT_COMMAND='_bench_t1=\$(date +%s)'" ;;
    none | simple-none) ;;
  esac
  builtin printf '%s\n' '_bench_start=${EPOCHREALTIME//[![:digit:]]/}'
} >"$base.rc"
{
  if [[ $mode == simple-* ]]; then
    builtin printf '%s\n' "_bench_i=0; while (( _bench_i++ < $n )); do :; done"
  else
    for ((i = 0; i < n; i++)); do
      builtin printf '%s\n' true
    done
  fi
  builtin printf '%s\n' "builtin printf '%s\n' \"\$(( (\${EPOCHREALTIME//[![:digit:]]/} - _bench_start) * 1000 / $n ))e-3\"" \
    "command rm -f -- '$base.rc' '$base.in'" exit
} >"$base.in"
exec bash --rcfile "$base.rc" -i <"$base.in"
