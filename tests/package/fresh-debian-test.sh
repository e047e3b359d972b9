#!/usr/bin/env bash
# The fresh Debian chroot's end (scripts/fresh-debian.sh), after a script that
# opened one left things in it and failed: whatever ran in it is ended,
# everything mounted in it is unmounted, the tree is removed, and the host's
# folder that was shared into it is left whole.
#
# Needs root and the kept chroot tarball (made by scripts/test-package.sh or
# .ci/run); exits 77 (skipped) without them.
set -euo pipefail
source "$(dirname "$0")/../../scripts/fresh-debian.sh"
fail() { echo "fresh-debian-test: FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian-test: SKIPPED: needs root"; exit 77; }
[ -s "$FRESH_CACHE" ] || { echo "fresh-debian-test: SKIPPED: no chroot kept at $FRESH_CACHE"; exit 77; }

work=$(mktemp -d)
# Whatever a failing close left is undone here, with plain umount.
tidy() {
  local root point
  root=$(cat "$work/root" 2>/dev/null) || true
  if [ -n "$root" ]; then
    for point in $(fresh_mounts_under "$root" | tac); do umount -l "$point" || true; done
    [ -n "$(fresh_mounts_under "$root")" ] || rm -rf --one-file-system "$root"
  fi
  rm -rf "$work"
}
trap tidy EXIT
mkdir "$work/shared"
echo kept >"$work/shared/file"

# In the tree: a daemon that left its session, the shared folder and a mount
# of its own, as a test suite or a nested chroot leaves them; then a failure.
if (
  trap fresh_debian_close EXIT
  fresh_debian_open "$work"
  echo "$FRESH_ROOT" >"$work/root"
  fresh_debian_share "$work/shared"
  fresh_mount -t tmpfs tmpfs /mnt/inner
  in_fresh_debian setsid sleep 600 </dev/null >/dev/null 2>&1 &
  for _ in $(seq 100); do
    [ -n "$(fresh_debian_processes)" ] && break
    sleep 0.1
  done
  [ -n "$(fresh_debian_processes)" ] && touch "$work/started"
  false
); then
  fail "the script that opened the chroot did not fail"
fi

[ -e "$work/started" ] || fail "the daemon did not start in the chroot"
root=$(cat "$work/root")
# A removed tree reads as "(deleted)" after its path.
left=$(for proc in /proc/[0-9]*; do
  case $(readlink "$proc/root" 2>/dev/null) in "$root" | "$root"/* | "$root (deleted)"*) echo "${proc#/proc/}" ;; esac
done)
if [ -n "$left" ]; then
  # shellcheck disable=SC2086 # one pid a word
  kill -KILL $left 2>/dev/null || true
  fail "still running in the chroot: $left"
fi
[ -z "$(fresh_mounts_under "$root")" ] || fail "still mounted: $(fresh_mounts_under "$root")"
[ ! -e "$root" ] || fail "the tree $root is left"
[ "$(cat "$work/shared/file" 2>/dev/null)" = kept ] || fail "the shared folder lost its file"
echo "fresh-debian-test: the chroot's daemon ended, its mounts undone, the tree removed, the shared folder whole"
