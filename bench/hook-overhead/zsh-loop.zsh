# Runs the preexec and precmd hooks of one setup N times around a builtin command and prints the
# microseconds a command costs. Usage: zsh -f -i zsh-loop.zsh ferrovel|date|empty|none N [hook file]
zmodload zsh/datetime
mode=$1
n=$2
case $mode in
  (ferrovel) source $3 ;;
  # What common notifiers do: fork `date` for the start time and again for the end time.
  (date)
    _bench_pre() { _bench_t0=$(date +%s) }
    _bench_post() { _bench_t1=$(date +%s) }
    preexec_functions=(_bench_pre)
    precmd_functions=(_bench_post) ;;
  # Two empty hook functions: zsh maps and unmaps a fresh heap for every function call, so this is the
  # least any preexec and precmd hook can cost.
  (empty)
    _bench_pre() { }
    _bench_post() { }
    preexec_functions=(_bench_pre)
    precmd_functions=(_bench_post) ;;
  (none) ;;
esac
cmd='make -j8 all'
t0=$EPOCHREALTIME
for (( i = 0; i < n; i++ )); do
  for f in $preexec_functions; do $f $cmd $cmd $cmd; done
  true
  for f in $precmd_functions; do $f; done
done
t1=$EPOCHREALTIME
print -r -- $(( (t1 - t0) * 1e6 / n ))
