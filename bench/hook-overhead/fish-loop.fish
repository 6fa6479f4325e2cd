# Fires the preexec and postexec events of one setup N times around a builtin command, as fish does
# around a typed line, and prints the microseconds a command costs.
# Usage: fish -N -i fish-loop.fish ferrovel|date|none N [hook file]
set -l mode $argv[1]
set -l n $argv[2]
# fish without a terminal runs in private mode, which the hook treats as a session kept out of history:
# the interactive shell of a user does not.
set -e fish_private_mode
switch $mode
    case ferrovel
        source $argv[3]
    case date
        # What common notifiers do: fork `date` for the start time and again for the end time.
        function _bench_pre --on-event fish_preexec
            set -g _bench_t0 (date +%s)
        end
        function _bench_post --on-event fish_postexec
            set -g _bench_t1 (date +%s)
        end
end
set -l cmd 'make -j8 all'
# fish sets this before the postexec event, to the command's length in milliseconds.
set -g CMD_DURATION 0
set -l t0 (date +%s%N)
for i in (seq $n)
    emit fish_preexec $cmd
    true
    emit fish_postexec $cmd
end
set -l t1 (date +%s%N)
math -s3 "($t1 - $t0) / 1000 / $n"
