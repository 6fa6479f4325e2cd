#!/bin/sh
# Every .ts file of the windows is up to date with the sources: lupdate, run over the sources into a copy of
# it, must find no text without a translation and no translation whose text the sources dropped.
# Usage: check-translations.sh LUPDATE SOURCE_DIR
set -eu
lupdate=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for ts in "$src"/Ferrovel/translations/*.ts; do
  copy=$tmp/$(basename "$ts")
  cp "$ts" "$copy"
  "$lupdate" -silent -locations none -extensions cpp,h "$src/Ferrovel" -ts "$copy"
  if grep -n -B2 'type="\(unfinished\|vanished\|obsolete\)"' "$copy"; then
    echo "$(basename "$ts"): the texts above have no translation or left the sources." \
      "Run 'cmake --build --preset default --target update_translations', then translate them." >&2
    status=1
  fi
done
exit $status
