# Sourced by the scripts that work in a fresh minimal Debian 12, as a new
# machine has it: the package's clean install (scripts/test-package.sh) and
# CI's run of the test suite (.ci/run).
#
# The minbase chroot is made once with debootstrap and kept as a tarball,
# then unpacked anew for each use. The .debs apt fetches in it are kept in a
# folder beside the tarball and handed to the next tree, so a later run
# downloads only what is new, while a machine without them fetches them all.
# A tree is unpacked under /var/tmp, with proc, sys (read-only), a pty
# instance of its own and /dev/shm mounted in it; fresh_debian_close ends
# every process still running in it, unmounts everything under it and
# removes it. Callers call it from their EXIT trap.
#
# ORVO_DEBIAN_MIRROR, ORVO_CHROOT_CACHE and ORVO_APT_CACHE override the
# mirror, the tarball and the folder of kept .debs.

FRESH_MIRROR=${ORVO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
FRESH_CACHE=${ORVO_CHROOT_CACHE:-/var/cache/orvo-test/bookworm-minbase.tar}
FRESH_DEBS=${ORVO_APT_CACHE:-$(dirname "$FRESH_CACHE")/apt-archives}
FRESH_SUITE=bookworm
FRESH_ROOT=""
FRESH_TREES=()

fresh_say() { echo "fresh-debian: $*" >&2; }

# Prints why no fresh Debian can be had here, or nothing.
fresh_debian_missing() {
  local tool probe
  [ "$(id -u)" -eq 0 ] || { echo "needs root (chroot, mount)"; return; }
  for tool in debootstrap chroot mount tar; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; return; }
  done
  probe=$(mktemp)
  if ! timeout 60 /usr/lib/apt/apt-helper download-file "$FRESH_MIRROR/dists/$FRESH_SUITE/InRelease" "$probe" >/dev/null 2>&1; then
    echo "the Debian mirror $FRESH_MIRROR cannot be reached"
  fi
  rm -f "$probe"
}

# Makes the kept tarball with debootstrap, logging into LOG.
fresh_debian_make_cache() { # LOG
  local base part
  mkdir -p "$(dirname "$FRESH_CACHE")"
  base=$(mktemp -d /var/tmp/orvo-debootstrap.XXXXXX)
  chmod 755 "$base"
  FRESH_TREES+=("$base")
  fresh_say "making the $FRESH_SUITE minbase chroot with debootstrap (kept as $FRESH_CACHE)"
  if ! debootstrap --variant=minbase "$FRESH_SUITE" "$base" "$FRESH_MIRROR" >"$1" 2>&1; then
    tail -20 "$1" >&2
    fresh_say "debootstrap failed (log: $1)"
    return 1
  fi
  part=$(mktemp "$FRESH_CACHE.XXXXXX")
  tar -C "$base" -cf "$part" . && chmod 644 "$part" && mv "$part" "$FRESH_CACHE"
  rm -rf --one-file-system "$base"
}

# Puts each .deb of FROM into INTO that INTO lacks: a hard link where both lie
# on one file system, and never a half-written file under the real name.
fresh_copy_debs() { # FROM INTO
  local deb name
  mkdir -p "$2"
  for deb in "$1"/*.deb; do
    [ -f "$deb" ] || continue
    name=$(basename "$deb")
    [ -e "$2/$name" ] && continue
    ln "$deb" "$2/.$name.part" 2>/dev/null || cp "$deb" "$2/.$name.part"
    mv -f "$2/.$name.part" "$2/$name"
  done
}

fresh_mount() { # mount's arguments, the mount point last (in FRESH_ROOT)
  local point=$FRESH_ROOT${*: -1}
  mkdir -p "$point"
  mount "${@:1:$#-1}" "$point"
}

# Unpacks a fresh tree into FRESH_ROOT and mounts what programs need there;
# logs into LOG_DIR.
fresh_debian_open() { # LOG_DIR
  if [ ! -s "$FRESH_CACHE" ]; then
    local started=$SECONDS
    fresh_debian_make_cache "$1/debootstrap.log" || return 1
    fresh_say "chroot made in $((SECONDS - started)) s"
  fi
  FRESH_ROOT=$(mktemp -d /var/tmp/orvo-chroot.XXXXXX)
  FRESH_TREES+=("$FRESH_ROOT")
  tar -C "$FRESH_ROOT" -xf "$FRESH_CACHE"
  # mktemp's 0700 would keep apt's unprivileged downloader out of the tree.
  chmod 755 "$FRESH_ROOT"
  # A throwaway tree: dpkg need not sync every file it unpacks.
  echo force-unsafe-io >"$FRESH_ROOT/etc/dpkg/dpkg.cfg.d/throwaway-unsafe-io"
  # apt (unlike apt-get) removes what it installed from its archive.
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$FRESH_ROOT/etc/apt/apt.conf.d/keep-downloaded"
  cp -L /etc/resolv.conf "$FRESH_ROOT/etc/resolv.conf" 2>/dev/null || true
  fresh_copy_debs "$FRESH_DEBS" "$FRESH_ROOT/var/cache/apt/archives"
  fresh_mount -t proc proc /proc
  fresh_mount -t sysfs -o ro sysfs /sys
  fresh_mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts
  ln -sf pts/ptmx "$FRESH_ROOT/dev/ptmx"
  fresh_mount -t tmpfs -o mode=1777 tmpfs /dev/shm
}

# Makes the host's folder DIR seen at the same path in the tree.
fresh_debian_share() { # DIR
  mkdir -p "$1"
  fresh_mount --bind "$1" "$1"
}

# Runs a command in the tree with a clean environment; leading NAME=VALUE
# arguments add to it.
in_fresh_debian() {
  chroot "$FRESH_ROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 "$@"
}

# The processes whose root lies in the tree (a chroot made inside it too).
fresh_debian_processes() {
  local proc root
  for proc in /proc/[0-9]*; do
    root=$(readlink "$proc/root" 2>/dev/null) || continue
    case $root in "$FRESH_ROOT" | "$FRESH_ROOT"/*) echo "${proc#/proc/}" ;; esac
  done
}

# The mount points in and under DIR, deepest last.
fresh_mounts_under() { # DIR
  awk -v d="$1" '{ gsub(/\\040/, " ", $2) } $2 == d || index($2, d "/") == 1 { print $2 }' /proc/self/mounts
}

fresh_debian_close() {
  local pids tree point
  if [ -n "$FRESH_ROOT" ] && [ -d "$FRESH_ROOT" ]; then
    pids=$(fresh_debian_processes)
    if [ -n "$pids" ]; then
      # shellcheck disable=SC2086
      fresh_say "ending what still runs in the chroot: $(ps -o pid=,args= -p "$(echo $pids | tr ' ' ,)" | tr '\n' ';')"
      for signal in TERM KILL; do
        # shellcheck disable=SC2046 # one pid a word
        kill -"$signal" $(fresh_debian_processes) 2>/dev/null || true
        for _ in $(seq 50); do
          [ -z "$(fresh_debian_processes)" ] && break
          sleep 0.1
        done
        [ -z "$(fresh_debian_processes)" ] && break
      done
    fi
    fresh_copy_debs "$FRESH_ROOT/var/cache/apt/archives" "$FRESH_DEBS" 2>/dev/null || true
  fi
  for tree in "${FRESH_TREES[@]}"; do
    fresh_mounts_under "$tree" | tac | while IFS= read -r point; do
      umount "$point" 2>/dev/null || umount -l "$point" || true
    done
    # Never remove a tree something is still mounted in: a folder of the
    # host's shared into it would go with it.
    if [ -n "$(fresh_mounts_under "$tree")" ]; then
      fresh_say "left $tree: still mounted"
    else
      rm -rf --one-file-system "$tree"
    fi
  done
  FRESH_TREES=()
  FRESH_ROOT=""
}
