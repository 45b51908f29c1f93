#!/usr/bin/env bash
# Runs a program on a private Xvfb display (24-bit, 1024x768) and stops the server afterwards:
#
#   tests/x11/run-on-xvfb.sh PROGRAM [ARGS...]
#
# Xvfb picks a free display number itself and reports it (-displayfd), so runs and other programs
# starting displays at the same moment never meet, as scripts/wine-run --x11 does for Wine.
set -euo pipefail

[[ $# -ge 1 ]] || { echo "usage: run-on-xvfb.sh PROGRAM [ARGS...]" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "run-on-xvfb: Xvfb is not installed (run scripts/setup as root)" >&2; exit 1; }

display_dir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_dir/number" >"$display_dir/log" 2>&1 &
xvfb_pid=$!
stop() {
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$display_dir"
}
trap stop EXIT

# The number is written once the server accepts connections.
for ((tries = 0; tries < 200; tries++)); do
    [[ -s $display_dir/number ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "run-on-xvfb: Xvfb did not start: $(cat "$display_dir/log")" >&2; exit 1; }
    sleep 0.05
done
number=$(tr -dc 0-9 <"$display_dir/number")
[[ -n $number ]] || { echo "run-on-xvfb: Xvfb gave no display number within 10 s" >&2; exit 1; }
export DISPLAY=":$number"
"$@"
