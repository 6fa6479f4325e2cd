#!/bin/sh
# Ferrovel's setup: installs the zsh hook and the Claude Code hook that feed the departure board, and
# records what it installed in ~/.ferrovel/setup.json. With --uninstall it takes both out again.
# Running it again is harmless: it leaves one of everything.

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

if [ "$mode" = uninstall ]; then
  echo "Removing Ferrovel's hooks"
  "$hook" uninstall-claude || fail "the Claude Code hooks could not be removed (see above)"
  "$hook" uninstall-zsh "$(zsh_rc)" || fail "the zsh hook could not be removed (see above)"
  rm -f -- "$shared/ferrovel.zsh" "$shared/setup.json" || fail "cannot remove files in $shared"
  echo "Done. Ferrovel's hooks are gone; open terminals drop theirs when they close."
  exit 0
fi

echo "Setting up Ferrovel"
mkdir -p -- "$shared" && chmod 700 -- "$shared" || fail "cannot create $shared"

# The agent hook. Only events the installed agent knows are registered; without the agent, all of them.
claude=false
if command -v claude >/dev/null 2>&1; then
  version=$(claude --version 2>/dev/null </dev/null | head -n 1)
  "$hook" install-claude --agent-version "$version" || fail "the Claude Code hooks could not be added (see above)"
else
  "$hook" install-claude || fail "the Claude Code hooks could not be added (see above)"
fi
claude=true

# The zsh hook: our file in the shared folder, sourced from one marked block in .zshrc.
zsh=false
if command -v zsh >/dev/null 2>&1; then
  tmp=$(mktemp "$shared/.ferrovel.zsh.XXXXXX") || fail "cannot write in $shared"
  if ! cp -- "$here/ferrovel.zsh" "$tmp" || ! chmod 600 -- "$tmp" || ! mv -f -- "$tmp" "$shared/ferrovel.zsh"; then
    rm -f -- "$tmp"
    fail "cannot copy the zsh hook into $shared"
  fi
  "$hook" install-zsh "$(zsh_rc)" "$shared/ferrovel.zsh" || fail "the zsh hook could not be added (see above)"
  zsh=true
else
  echo "zsh: not installed, so no shell hook"
fi

# The events file exists from now on, private to the user.
[ -e "$shared/events.ndjson" ] || : >>"$shared/events.ndjson" || fail "cannot create $shared/events.ndjson"

at=$(date +%s%3N)
case $at in
  '' | *[!0-9]*) at=$(date +%s)000 ;;
esac

tmp=$(mktemp "$shared/.setup.json.XXXXXX") || fail "cannot write in $shared"
if ! printf '{"setupVersion":2,"claude":%s,"zsh":%s,"at":%s}\n' "$claude" "$zsh" "$at" >"$tmp" ||
  ! mv -f -- "$tmp" "$shared/setup.json"; then
  rm -f -- "$tmp"
  fail "cannot write $shared/setup.json"
fi

# The "Setup complete" train, so that a running board shows it and calls its departure at once: an agent
# run that started 125 s before the setup time and stopped at it.
id=setup-$at
started=$((at - 125000))
printf '%s\n' \
  "{\"v\":1,\"ts\":$started,\"src\":\"claude\",\"id\":\"$id\",\"event\":\"start\",\"kind\":\"agent\",\"label\":\"Setup complete\"}" \
  "{\"v\":1,\"ts\":$started,\"src\":\"claude\",\"id\":\"$id\",\"event\":\"resume\",\"kind\":\"agent\",\"label\":\"Setup complete\"}" \
  "{\"v\":1,\"ts\":$at,\"src\":\"claude\",\"id\":\"$id\",\"event\":\"stop\",\"kind\":\"agent\",\"label\":\"Setup complete\"}" \
  >>"$shared/events.ndjson" || fail "cannot append to $shared/events.ndjson"

if [ "$zsh" = true ]; then
  echo "Done. Ferrovel's board hears from Claude Code now, and from zsh in every new terminal."
else
  echo "Done. Ferrovel's board hears from Claude Code now."
fi
