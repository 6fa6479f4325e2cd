#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what lands there: every file a desktop and a
# package expect, the installed marker only in the installation, sane permissions, and the desktop entry,
# the AppStream file and the manual pages as their own validators read them.
# Usage: check-install-tree.sh BUILD-DIR APP-ID WITH-APP(0|1) WITH-CLIPS(0|1)
set -euo pipefail

build=$1 app_id=$2 with_app=$3 with_clips=$4
prefix=$(mktemp -d /tmp/ferrovel-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || {
  cat "$prefix.log"
  rm -f "$prefix.log"
  exit 1
}
rm -f "$prefix.log"
cd "$prefix"

expected=(
  bin/ferrovel-hook
  share/ferrovel/installed
  share/ferrovel/setup/install.sh
  share/ferrovel/setup/ferrovel.zsh
  "share/applications/$app_id.desktop"
  "share/metainfo/$app_id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$app_id.svg"
  share/icons/hicolor/scalable/status/ferrovel-idle-symbolic.svg
  share/icons/hicolor/scalable/status/ferrovel-running-symbolic.svg
  share/man/man1/ferrovel.1.gz
  share/man/man1/ferrovel-hook.1.gz
  share/doc/ferrovel/copyright
  share/doc/ferrovel/changelog.gz
)
for side in 16 22 24 32 48 64 128 256 512; do
  expected+=("share/icons/hicolor/${side}x${side}/apps/$app_id.png")
done
for n in 1 2 3 4 5 6 7 8 9; do
  expected+=("share/icons/hicolor/scalable/status/ferrovel-running-$n-symbolic.svg")
done
[ "$with_app" = 1 ] && expected+=(bin/ferrovel)
for f in "${expected[@]}"; do
  [ -f "$f" ] || fail "missing $f"
done
echo "install tree: ${#expected[@]} expected files checked"

for f in bin/ferrovel-hook share/ferrovel/setup/install.sh; do
  [ -x "$f" ] || fail "$f is not executable"
done
[ "$with_app" = 1 ] && { [ -x bin/ferrovel ] || fail "bin/ferrovel is not executable"; }
writable=$(find . -perm -o+w -not -type l)
[ -z "$writable" ] || fail "world-writable: $writable"

# A build tree must never look installed: only the installation carries the marker.
[ ! -e "$build/share/ferrovel/installed" ] || fail "the build tree holds the installed marker"

if [ "$with_clips" = 1 ]; then
  built=$(find "$build/share/ferrovel/Clips" -name '*.wav' | wc -l)
  installed=$(find share/ferrovel/Clips -name '*.wav' | wc -l)
  [ "$built" -gt 0 ] && [ "$built" = "$installed" ] || fail "clips: $built built, $installed installed"
  echo "clips: $installed installed"
fi

# Each PNG's pixel size is the one its folder names, as icon themes require.
for side in 16 22 24 32 48 64 128 256 512; do
  f="share/icons/hicolor/${side}x${side}/apps/$app_id.png"
  file -b "$f" | grep -q "PNG image data, $side x $side," || fail "$f is $(file -b "$f")"
done

desktop="share/applications/$app_id.desktop"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || echo "desktop-file-validate: $out"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry names another icon"
grep -q -- "--background" "$desktop" && fail "the desktop entry passes --background"
grep -qx "StartupNotify=true" "$desktop" || fail "the desktop entry asks for no startup notification"
echo "desktop entry: valid"

out=$(appstreamcli validate --no-net --explain "share/metainfo/$app_id.metainfo.xml" 2>&1) || fail "appstreamcli: $out"
echo "AppStream: $(echo "$out" | tail -n 1)"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "share/metainfo/$app_id.metainfo.xml" ||
  fail "the AppStream file launches another desktop entry"

# man prints the formatter's warnings on stderr; a clean page prints none.
for page in share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done
echo "manual pages: $(ls share/man/man1 | tr '\n' ' ')"

grep -q "^License: Expat" share/doc/ferrovel/copyright || fail "the copyright file names no licence"

if [ "$failures" -gt 0 ]; then
  echo "$failures problems"
  exit 1
fi
echo "install tree: all good"
