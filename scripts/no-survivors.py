#!/usr/bin/env python3
"""Runs a command and fails if it leaves a process behind.

    python3 scripts/no-survivors.py COMMAND [ARG...]

The wrapper makes itself the child subreaper, so every process the command
starts that outlives its parent (a daemon's own child, a double fork, a
process whose parent was killed) is handed to the wrapper instead of to init.
Once the command has ended, whatever is left of the wrapper's descendants and
does not end by itself within a few seconds is named (pid, command line),
ended and counted as a failure. Processes outside its own tree (other users
of a shared machine) are never seen. Exits with the command's status, or 1
if the command passed but left survivors.
"""
import ctypes
import os
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
GRACE_S = 10.0  # how long a survivor may take to end by itself
KILL_S = 5.0  # how long an ended survivor may take to go


def become_subreaper():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        err = ctypes.get_errno()
        sys.exit(f"no-survivors: prctl(PR_SET_CHILD_SUBREAPER): {os.strerror(err)}")


def stat_of(pid):
    """(state, ppid) of a process, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            text = f.read().decode(errors="replace")
    except OSError:
        return None
    # The command name in parentheses may hold spaces and parentheses.
    fields = text[text.rindex(")") + 2:].split()
    return fields[0], int(fields[1])


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            raw = f.read()
    except OSError:
        return "?"
    if not raw:
        try:
            with open(f"/proc/{pid}/comm") as f:
                return "[" + f.read().strip() + "]"
        except OSError:
            return "?"
    return " ".join(part.decode(errors="replace") for part in raw.rstrip(b"\0").split(b"\0"))


def descendants(root):
    """Living (not zombie) descendants of root: pid -> parent pid."""
    parent = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        seen = stat_of(int(name))
        if seen and seen[0] != "Z":
            parent[int(name)] = seen[1]
    found = {}
    frontier = {root}
    while frontier:
        children = {pid for pid, ppid in parent.items() if ppid in frontier and pid not in found}
        for pid in children:
            found[pid] = parent[pid]
        frontier = children
    return found


def reap():
    """Collects every ended child without waiting."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def wait_until_gone(seconds):
    deadline = time.monotonic() + seconds
    while True:
        reap()
        left = descendants(os.getpid())
        if not left or time.monotonic() >= deadline:
            return left
        time.sleep(0.1)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__.strip())
    if not os.path.exists("/proc/self/stat"):
        sys.exit("no-survivors: needs /proc to find what the command left (mount it in a chroot)")
    become_subreaper()
    # Ctrl+C reaches the command through the terminal; a TERM sent to the
    # wrapper is passed on. Either way the survivors are still collected.
    # (Handlers, unlike ignored signals, do not pass to the command.)
    command, running = None, True
    signal.signal(signal.SIGINT, lambda *_: None)
    signal.signal(signal.SIGTERM, lambda *_: running and command and os.kill(command, signal.SIGTERM))
    try:
        command = os.posix_spawnp(sys.argv[1], sys.argv[1:], os.environ)
    except OSError as error:
        print(f"no-survivors: {sys.argv[1]}: {error.strerror}", file=sys.stderr)
        return 127
    while True:
        pid, raw = os.waitpid(-1, 0)  # orphans handed to us are reaped on the way
        if pid == command:
            running = False
            status = os.waitstatus_to_exitcode(raw)
            status = 128 - status if status < 0 else status
            break

    left = wait_until_gone(GRACE_S)
    if not left:
        return status
    print(f"no-survivors: {len(left)} process(es) still running {GRACE_S:g} s after "
          f"'{' '.join(sys.argv[1:])}' ended:", file=sys.stderr)
    for pid in sorted(left):
        print(f"  pid {pid} (parent {left[pid]}): {command_line(pid)}", file=sys.stderr)
    for pid in left:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    for pid in wait_until_gone(KILL_S):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    wait_until_gone(KILL_S)
    print("no-survivors: they are ended now; the run fails", file=sys.stderr)
    return status or 1


if __name__ == "__main__":
    sys.exit(main())
