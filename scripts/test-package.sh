#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks it: the AppStream,
# manual page and desktop entry validators, the manual's options against
# --help, the package's files and Depends; then, unless --fast, installs it
# with apt into a fresh minimal Debian 12 chroot and runs it there.
#
#   scripts/test-package.sh [--fast] BUILD_DIR
#
# Exit status: 0 passed, 1 failed, 77 the fast checks passed but the clean
# install could not run here (not root, no debootstrap, no mirror).
# The fresh chroot, its cache and the variables that choose them are
# scripts/fresh-debian.sh's.
set -euo pipefail

SKIPPED=77

say() { echo "test-package: $*"; }
fail() { echo "test-package: FAIL: $*" >&2; exit 1; }
skip() { echo "test-package: SKIPPED: clean install: $*" >&2; exit "$SKIPPED"; }
seconds_since() { awk -v from="$1" -v now="$(date +%s%N)" 'BEGIN { printf "%.1f", (now - from) / 1e9 }'; }

fast=0
if [ "${1:-}" = "--fast" ]; then fast=1; shift; fi
[ $# -eq 1 ] || { echo "usage: $0 [--fast] BUILD_DIR" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
OUT=$BUILD/package
ROOT=$OUT/root

# --- The package ------------------------------------------------------------

rm -rf "$OUT"
mkdir -p "$OUT"
(cd "$BUILD" && cpack -G DEB -B "$OUT") >"$OUT/cpack.log" 2>&1 || { cat "$OUT/cpack.log" >&2; fail "cpack -G DEB"; }
shopt -s nullglob
debs=("$OUT"/orvo_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || fail "expected one orvo_*.deb in $OUT, found ${#debs[@]}"
DEB=${debs[0]}
dpkg-deb -x "$DEB" "$ROOT"

VERSION=$(dpkg-deb -f "$DEB" Version)
[ "$(basename "$DEB")" = "orvo_${VERSION}_$(dpkg --print-architecture).deb" ] || fail "file name $(basename "$DEB")"
[ "$("$ROOT/usr/bin/orvo" --version)" = "Orvo Player $VERSION" ] || fail "the binary's version is not the package's $VERSION"
say "built $(basename "$DEB")"

# The AppStream id names the metainfo file; there is exactly one.
metainfo=("$ROOT"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} -eq 1 ] && [ -f "${metainfo[0]}" ] || fail "expected one metainfo file"
APPSTREAM_ID=$(basename "${metainfo[0]}" .metainfo.xml)
grep -q "<id>$APPSTREAM_ID</id>" "${metainfo[0]}" || fail "metainfo id is not $APPSTREAM_ID"

# Every file the package must install, as paths under /.
expected_files() {
  echo usr/bin/orvo
  echo usr/share/applications/orvo.desktop
  for size in 16 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x${size}/apps/orvo.png"; done
  echo usr/share/man/man1/orvo.1.gz
  echo "usr/share/metainfo/$APPSTREAM_ID.metainfo.xml"
}

# --- Validators -------------------------------------------------------------

appstreamcli validate --no-net --strict --pedantic "${metainfo[0]}" || fail "appstreamcli validate"
# The tree check also finds the desktop entry the launchable names.
appstreamcli validate-tree --no-net --strict --pedantic "$ROOT" || fail "appstreamcli validate-tree"

desktop_report=$(desktop-file-validate "$ROOT/usr/share/applications/orvo.desktop" 2>&1) || true
[ -z "$desktop_report" ] || fail "desktop-file-validate: $desktop_report"

PAGE=$ROOT/usr/share/man/man1/orvo.1.gz
man_warnings=$(LC_ALL=C.UTF-8 man --warnings -l "$PAGE" 2>&1 >/dev/null) || fail "man: $man_warnings"
[ -z "$man_warnings" ] || fail "man --warnings: $man_warnings"
say "metainfo, desktop entry and manual page validate"

# --- The manual says what --help says ----------------------------------------

# "TAG<tab>description" per item of the help's list.
help_items() {
  sed -nE 's/^  ([^ ]+( [^ ]+)*) {2,}(.*)$/\1\t\3/p' | sed -E 's/ +/ /g' | sort
}
# The same from the rendered OPTIONS section: a tag at the first indent, its
# text after it or on the lines indented under it.
man_items() {
  awk '
    function flush() { if (tag ~ /^(-|[A-Z]+$)/) { gsub(/ +/, " ", text); sub(/^ /, "", text); print tag "\t" text } tag = "" }
    /^[A-Z]/ { flush(); inside = ($0 == "OPTIONS"); next }
    !inside { next }
    /^       [^ ]/ { flush(); line = substr($0, 8); tag = line; text = "";
                     if (match(line, /  +/)) { tag = substr(line, 1, RSTART - 1); text = substr(line, RSTART) } next }
    /^              [^ ]/ { if (tag != "") text = text " " $0; next }
    /^$/ { flush() }
    END { flush() }' | sort
}
HELP=$(PATH="$ROOT/usr/bin:$PATH" orvo --help)
rendered=$(LC_ALL=C MANWIDTH=200 man -l "$PAGE")
help_list=$(help_items <<<"$HELP")
man_list=$(man_items <<<"$rendered")
[ -n "$help_list" ] || fail "no options found in --help"
[ "$help_list" = "$man_list" ] || fail "the manual's OPTIONS differ from --help:
$(diff <(echo "$help_list") <(echo "$man_list") || true)"
usage=$(sed -n 's/^Usage: //p' <<<"$HELP")
grep -qxF "       $usage" <<<"$rendered" || fail "the manual's SYNOPSIS lacks '$usage'"
say "the manual's options are the ones --help lists"

# --- Files and Depends ------------------------------------------------------

listed=$(dpkg-deb --fsys-tarfile "$DEB" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
[ "$listed" = "$(expected_files | sort)" ] || fail "the package's files differ from the expected:
$(diff <(expected_files | sort) <(echo "$listed") || true)"

file -b "$ROOT/usr/bin/orvo" | grep ', stripped' >/dev/null || fail "usr/bin/orvo is not stripped"

DEPENDS=$(dpkg-deb -f "$DEB" Depends)
depends_names=$(tr ',|' '\n\n' <<<"$DEPENDS" | sed -E 's/\(.*\)//; s/ //g' | sort -u)
needs() { grep -qxF "$1" <<<"$depends_names" || fail "Depends lacks $1: $DEPENDS"; }
# The engine is opened by soname at run time; the skin's fonts fall back to these.
needs libmpv2
for font in fonts-liberation fonts-dejavu-core fonts-dejavu-extra; do needs "$font"; done
# Every library the binary links comes from a package that Depends names.
binary=$ROOT/usr/bin/orvo
for soname in $(readelf -d "$binary" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p'); do
  path=$(ldd "$binary" | awk -v so="$soname" '$1 == so { print $3 } substr($1, length($1) - length(so)) == "/" so { print $1 }')
  [ -n "$path" ] || fail "ldd cannot find $soname"
  owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) ||
    fail "no package owns $path"
  needs "${owner%%[:]*}"
done
grep -q 'libc6 (>= ' <<<"$DEPENDS" || fail "Depends has no versioned libc6 from dpkg-shlibdeps: $DEPENDS"
say "files and Depends as expected: $DEPENDS"

[ "$fast" -eq 1 ] && exit 0

# --- Clean install into a fresh Debian 12 --------------------------------------

source "$(dirname "$0")/fresh-debian.sh"
why=$(fresh_debian_missing)
[ -z "$why" ] || skip "$why"
trap fresh_debian_close EXIT
trap 'exit 1' INT TERM HUP

started=$(date +%s%N)
fresh_debian_open "$OUT" || fail "no fresh chroot"
cp "$DEB" "$FRESH_ROOT/tmp/"
install_started=$(date +%s%N)
in_fresh_debian apt-get update -q >"$OUT/apt.log" 2>&1 || { tail -20 "$OUT/apt.log" >&2; fail "apt-get update in the chroot"; }
in_fresh_debian apt install -y "./tmp/$(basename "$DEB")" >>"$OUT/apt.log" 2>&1 </dev/null ||
  { tail -30 "$OUT/apt.log" >&2; fail "apt install of the package (log: $OUT/apt.log)"; }
install_seconds=$(seconds_since "$install_started")

[ "$(in_fresh_debian orvo --version)" = "Orvo Player $VERSION" ] || fail "orvo --version in the chroot"
[ "$(in_fresh_debian orvo --help)" = "$HELP" ] || fail "orvo --help in the chroot differs from the build's"
# The engine is not linked: the library it opens by soname must be there.
in_fresh_debian ldconfig -p | grep 'libmpv\.so\.2 ' >/dev/null || fail "libmpv.so.2 is not installed in the chroot"
while read -r path; do
  [ -f "$FRESH_ROOT/$path" ] || fail "/$path is not installed in the chroot"
done < <(expected_files)
say "clean install passed: apt-get update and install in $install_seconds s, $(seconds_since "$started") s in all"
