#!/usr/bin/env bash
# Runs a command on a virtual display of its own: Xvfb chooses a free display number and writes
# it back (-displayfd), so that tests may start side by side. xvfb-run searches for a free number
# itself, and two started together can pick the same one.
set -u
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$ready"' EXIT
for _ in $(seq 200); do
    [ "$(wc -l <"$ready")" -ge 1 ] && break
    kill -0 "$server" 2>/dev/null || { echo "with_display: Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
display=$(head -n 1 "$ready")
[ -n "$display" ] || { echo "with_display: Xvfb gave no display" >&2; exit 1; }
DISPLAY=":$display" "$@"
