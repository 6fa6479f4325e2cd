#!/usr/bin/env bash
# Builds the Debian package from the build tree with CPack and checks it without touching the machine:
# the control fields, that it carries exactly the install tree under /usr, lintian's verdict (errors
# fail; warnings are printed), and an install and removal with dpkg into a scratch root.
# Usage: check-package.sh BUILD-DIR VERSION
set -euo pipefail

build=$1 version=$2
work=$(mktemp -d /tmp/ferrovel-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# gzip instead of the release's xz: the same contents in a third of the time.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  exit 1
}
arch=$(dpkg --print-architecture)
deb="$work/out/ferrovel_${version}_${arch}.deb"
[ -f "$deb" ] || {
  ls "$work/out"
  echo "FAIL: no $deb"
  exit 1
}
echo "package: $(basename "$deb"), $(du -k "$deb" | cut -f1) KiB"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = ferrovel ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is $(field Architecture)"
field Maintainer | grep -q '<.*@.*>' || fail "Maintainer has no address: $(field Maintainer)"
depends=$(field Depends)
needs=(fonts-urw-base35 fonts-dejavu-core libc6)
# With the application in the package, the sound client and Qt's SVG plugin come in through its libraries.
if dpkg-deb -c "$deb" | grep -q ' \./usr/bin/ferrovel$'; then needs+=(libpulse0 libqt6svg6); fi
for need in "${needs[@]}"; do
  echo "$depends" | grep -q "\b$need\b" || fail "Depends lacks $need: $depends"
done
echo "Depends: $depends"

# The package holds the install tree, no more and no less.
cmake --install "$build" --prefix "$work/tree/usr" >/dev/null
(cd "$work/tree" && find . -type f | sed 's|^\.||' | sort) >"$work/tree.list"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\.||' | sort >"$work/deb.list"
diff -u "$work/tree.list" "$work/deb.list" >"$work/diff" || fail "package and install tree differ: $(cat "$work/diff")"
echo "contents: $(wc -l <"$work/deb.list") files, the same as the install tree"

# Errors fail the check; everything else is shown for the record.
lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1 || fail "lintian reports errors"
grep -v '^running with root privileges' "$work/lintian" | sed 's/^/lintian: /' || true

# dpkg with its own administrative folder under a scratch root: nothing of the machine's is read or changed.
# The scratch root has no libraries, so dependencies are not checked here.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
: >"$root/var/lib/dpkg/available"
dpkg=(dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
"${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
[ "$(dpkg --root="$root" -s ferrovel 2>/dev/null | sed -n 's/^Status: //p')" = "install ok installed" ] ||
  fail "dpkg does not list ferrovel as installed"
[ -x "$root/usr/bin/ferrovel-hook" ] && [ -f "$root/usr/share/ferrovel/installed" ] ||
  fail "the scratch install lacks the hook program or the installed marker"
"${dpkg[@]}" --purge ferrovel >"$work/dpkg.log" 2>&1 || fail "dpkg --purge: $(cat "$work/dpkg.log")"
left=$(find "$root" -mindepth 1 -not -type d -not -path "$root/var/lib/dpkg/*")
[ -z "$left" ] || fail "left after removal: $left"
echo "dpkg: installed into and removed from a scratch root"

if [ "$failures" -gt 0 ]; then
  echo "$failures problems"
  exit 1
fi
echo "package: all good"
