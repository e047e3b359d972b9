#!/usr/bin/env bash
# The two-monitor server of scripts/with-xvfb.sh where Xorg cannot start:
# the run is skipped (77), but fails where CI is set, so that CI never passes
# without having seen two monitors.
set -u
script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/with-xvfb.sh
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
# An Xorg that gives up as one without a driver or the right to start does.
printf '#!/bin/sh\necho "(EE) no screens found" >&2\nexit 1\n' >"$fake/Xorg"
chmod +x "$fake/Xorg"
failed=0
for row in "-:77" "true:1"; do
  ci=${row%%:*} want=${row##*:}
  [ "$ci" = - ] && ci=""
  env PATH="$fake:$PATH" CI="$ci" ORVO_XSERVER=two-monitors bash "$script" true 2>"$fake/log"
  rc=$?
  if [ "$rc" != "$want" ]; then
    echo "two-monitors-server-test: with CI='$ci' the run ended $rc, not $want" >&2
    cat "$fake/log" >&2
    failed=1
  fi
done
exit "$failed"
