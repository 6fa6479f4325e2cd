#!/bin/sh
# Ferrovel's setup: installs the zsh, bash and fish hooks and the hooks of each coding agent that is
# installed (the list is ferrovel-hook's), which feed the departure board, and records what it installed
# in ~/.ferrovel/setup.json. With --uninstall it takes them out again. Running it again is harmless: it
# leaves one of everything.

set -u
umask 077

usage() {
  echo "usage: $0 [--uninstall]" >&2
  exit 2
}

mode=install
case $# in
  0) ;;
  1) [ "$1" = --uninstall ] && mode=uninstall || usage ;;
  *) usage ;;
esac

fail() {
  echo "Ferrovel setup failed: $*" >&2
  exit 1
}

# A step that did not work: said at once, and the script carries on with the next, since each hook
# stands on its own. The script exits non-zero at the end.
failed=false
problem() {
  echo "Ferrovel setup: $*" >&2
  failed=true
}

# The script lives in <prefix>/share/ferrovel/setup, the hook program in <prefix>/bin (the build tree is
# laid out the same way).
here=$(CDPATH= cd -- "$(dirname -- "$0")" && pwd -P) || fail "cannot find the folder of $0"
hook=$here/../../../bin/ferrovel-hook
[ -x "$hook" ] || fail "the hook program is missing (looked for $hook)"
hook=$(CDPATH= cd -- "$(dirname -- "$hook")" && pwd -P)/ferrovel-hook

[ -n "${HOME:-}" ] || fail "HOME is not set"
# The shared folder is in the home the user database records, as the app and ferrovel-hook place it.
home=$(getent passwd "$(id -u)" 2>/dev/null | cut -d: -f6)
shared=${home:-$HOME}/.ferrovel

# The folder that holds .zshrc: ZDOTDIR when set, from the environment or from the user's .zshenv.
zsh_rc() {
  dir=${ZDOTDIR:-}
  if [ -z "$dir" ] && command -v zsh >/dev/null 2>&1; then
    dir=$(zsh -c 'print -r -- "${ZDOTDIR:-$HOME}"' </dev/null 2>/dev/null | tail -n 1)
  fi
  echo "${dir:-$HOME}/.zshrc"
}

# fish's config.fish, in the folder fish itself names: $XDG_CONFIG_HOME/fish or ~/.config/fish.
fish_rc() {
  dir=
  if command -v fish >/dev/null 2>&1; then
    dir=$(fish --no-config -c 'printf "%s\n" $__fish_config_dir' </dev/null 2>/dev/null | tail -n 1)
  fi
  [ -n "$dir" ] || dir=${XDG_CONFIG_HOME:-$HOME/.config}/fish
  echo "$dir/config.fish"
}

# The hooks write events.ndjson only when it is a regular file, never through a link (it could name any
# file of the user's), a FIFO (the writer would wait for a reader) or a folder; so does this script.
events=$shared/events.ndjson
events_writable() {
  if [ -L "$events" ] || { [ -e "$events" ] && [ ! -f "$events" ]; }; then
    problem "$events is not a regular file (it is a link, a FIFO or a folder), so no hook can record events; remove it and run the setup again"
    return 1
  fi
}

# The coding agents ferrovel-hook knows, one a line: the short name, a tab, the name users know.
agent_list=$("$hook" agents) || fail "the hook program cannot list the agents"
tab=$(printf '\t')
newline='
'

if [ "$mode" = uninstall ]; then
  echo "Removing Ferrovel's hooks"
  # Every agent, installed or not: entries left from a time it was are removed all the same.
  saved_ifs=$IFS
  IFS=$newline
  for entry in $agent_list; do
    IFS=$saved_ifs
    "$hook" "uninstall-${entry%%"$tab"*}" || problem "the ${entry#*"$tab"} hooks could not be removed (see above)"
  done
  IFS=$saved_ifs
  "$hook" uninstall-zsh "$(zsh_rc)" || problem "the zsh hook could not be removed (see above)"
  "$hook" uninstall-bash "$HOME/.bashrc" || problem "the bash hook could not be removed (see above)"
  "$hook" uninstall-fish "$(fish_rc)" || problem "the fish hook could not be removed (see above)"
  rm -f -- "$shared/ferrovel.zsh" "$shared/ferrovel.bash" "$shared/ferrovel.fish" "$shared/setup.json" ||
    problem "cannot remove files in $shared"
  if [ "$failed" = true ]; then
    echo "Some of Ferrovel's hooks could not be removed (see above)." >&2
    exit 1
  fi
  echo "Done. Ferrovel's hooks are gone; open terminals drop theirs when they close."
  exit 0
fi

echo "Setting up Ferrovel"
mkdir -p -- "$shared" && chmod 700 -- "$shared" || fail "cannot create $shared"

# The zsh hook: our file in the shared folder, sourced from one marked block in .zshrc.
install_zsh() {
  tmp=$(mktemp "$shared/.ferrovel.zsh.XXXXXX") || return 1
  if ! cp -- "$here/ferrovel.zsh" "$tmp" || ! chmod 600 -- "$tmp" || ! mv -f -- "$tmp" "$shared/ferrovel.zsh"; then
    rm -f -- "$tmp"
    echo "cannot copy the zsh hook into $shared" >&2
    return 1
  fi
  "$hook" install-zsh "$(zsh_rc)" "$shared/ferrovel.zsh"
}

# The agents' hooks, for each agent that is installed; an agent that is not is left alone, and nothing
# of its is created. setup.json records what became of each one.
claude=false
agents=
found=
saved_ifs=$IFS
IFS=$newline
for entry in $agent_list; do
  IFS=$saved_ifs
  agent=${entry%%"$tab"*}
  name=${entry#*"$tab"}
  "$hook" "install-$agent"
  case $? in
    0)
      state=installed
      found=$found${found:+, }$name
      ;;
    3) state=absent ;;
    *)
      state=failed
      found=$found${found:+, }$name
      problem "the $name hooks could not be added (see above)"
      ;;
  esac
  [ "$agent" = claude ] && [ "$state" = installed ] && claude=true
  agents=$agents${agents:+,}"\"$agent\":\"$state\""
done
IFS=$saved_ifs

zsh=false
if ! command -v zsh >/dev/null 2>&1; then
  echo "zsh: not installed, so no shell hook"
elif install_zsh; then
  zsh=true
else
  problem "the zsh hook could not be added (see above)"
fi

# The bash hook, the same way: our file in the shared folder, sourced from one marked block in .bashrc.
install_bash() {
  tmp=$(mktemp "$shared/.ferrovel.bash.XXXXXX") || return 1
  if ! cp -- "$here/ferrovel.bash" "$tmp" || ! chmod 600 -- "$tmp" || ! mv -f -- "$tmp" "$shared/ferrovel.bash"; then
    rm -f -- "$tmp"
    echo "cannot copy the bash hook into $shared" >&2
    return 1
  fi
  "$hook" install-bash "$HOME/.bashrc" "$shared/ferrovel.bash"
}

bash=false
if ! command -v bash >/dev/null 2>&1; then
  echo "bash: not installed, so no bash hook"
elif install_bash; then
  bash=true
else
  problem "the bash hook could not be added (see above)"
fi

# The fish hook, the same way, from one marked block in config.fish. A fish that never ran has no
# folder of its own yet; it is made here as fish would make it at its first start.
install_fish() {
  tmp=$(mktemp "$shared/.ferrovel.fish.XXXXXX") || return 1
  if ! cp -- "$here/ferrovel.fish" "$tmp" || ! chmod 600 -- "$tmp" || ! mv -f -- "$tmp" "$shared/ferrovel.fish"; then
    rm -f -- "$tmp"
    echo "cannot copy the fish hook into $shared" >&2
    return 1
  fi
  rc=$(fish_rc)
  mkdir -p -- "$(dirname -- "$rc")" || return 1
  "$hook" install-fish "$rc" "$shared/ferrovel.fish"
}

fish=false
if ! command -v fish >/dev/null 2>&1; then
  echo "fish: not installed, so no fish hook"
elif install_fish; then
  fish=true
else
  problem "the fish hook could not be added (see above)"
fi

# The events file exists from now on, private to the user.
events_ok=false
if events_writable; then
  if [ -e "$events" ] || : >>"$events"; then
    events_ok=true
  else
    problem "cannot create $events"
  fi
fi

at=$(date +%s%3N)
case $at in
  '' | *[!0-9]*) at=$(date +%s)000 ;;
esac

# What went in, including a partial setup.
tmp=$(mktemp "$shared/.setup.json.XXXXXX") || fail "cannot write in $shared"
if ! printf '{"setupVersion":2,"claude":%s,"zsh":%s,"bash":%s,"fish":%s,"agents":{%s},"at":%s}\n' \
  "$claude" "$zsh" "$bash" "$fish" "$agents" "$at" >"$tmp" ||
  ! mv -f -- "$tmp" "$shared/setup.json"; then
  rm -f -- "$tmp"
  fail "cannot write $shared/setup.json"
fi

# The "Setup complete" train, so that a running board shows it and calls its departure at once: an agent
# run that started 125 s before the setup time and stopped at it. Checked again just before: the file
# must still be a regular one.
id=setup-$at
started=$((at - 125000))
if [ "$events_ok" = true ] && events_writable; then
  printf '%s\n' \
    "{\"v\":1,\"ts\":$started,\"src\":\"claude\",\"id\":\"$id\",\"event\":\"start\",\"kind\":\"agent\",\"label\":\"Setup complete\"}" \
    "{\"v\":1,\"ts\":$started,\"src\":\"claude\",\"id\":\"$id\",\"event\":\"resume\",\"kind\":\"agent\",\"label\":\"Setup complete\"}" \
    "{\"v\":1,\"ts\":$at,\"src\":\"claude\",\"id\":\"$id\",\"event\":\"stop\",\"kind\":\"agent\",\"label\":\"Setup complete\"}" \
    >>"$events" || problem "cannot append to $events"
fi

if [ "$failed" = true ]; then
  echo "Ferrovel's setup did not finish (see above); what did go in is recorded in $shared/setup.json." >&2
  exit 1
fi
# The shells with a hook now, in words.
set --
[ "$zsh" = true ] && set -- "$@" zsh
[ "$bash" = true ] && set -- "$@" bash
[ "$fish" = true ] && set -- "$@" fish
case $# in
  0) shells= ;;
  1) shells=$1 ;;
  2) shells="$1 and $2" ;;
  *) shells="$1, $2 and $3" ;;
esac
if [ -n "$found" ] && [ -n "$shells" ]; then
  echo "Done. Ferrovel's board hears from $found now, and from $shells in every new terminal."
elif [ -n "$found" ]; then
  echo "Done. Ferrovel's board hears from $found now."
elif [ -n "$shells" ]; then
  echo "Done. No coding agent was found; Ferrovel's board hears from $shells in every new terminal. Run the setup again after installing one."
else
  echo "Done. No coding agent and no shell was found to hear from."
fi
