#!/usr/bin/env bash
# The Linux editor on screen (our host's X11 window, captured from the display) against the
# Windows editor's screenshots in docs/ (the 32-bit DLL under Wine, scripts/screenshots), in the
# same three states: the pixels must be the same, text included. Run on a display of its own.
#
#   tests/x11/screen-matches-windows.sh KESTRUM_HOST PLUGIN.so
set -euo pipefail

host=${1:?usage: screen-matches-windows.sh KESTRUM_HOST PLUGIN.so}
plugin=${2:?usage: screen-matches-windows.sh KESTRUM_HOST PLUGIN.so}
docs=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../../docs" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# shot NAME OPTIONS...: as scripts/screenshots takes the Windows one.
shot() {
    local name=$1
    shift
    "$host" editor "$plugin" "$@" --screenshot "$work/$name.png" --after 1000 >/dev/null
    local differing
    differing=$(compare -metric AE "$work/$name.png" "$docs/$name.png" null: 2>&1 || true)
    echo "$name: $differing pixels differ from the Windows screenshot"
    [[ $differing == 0 ]] || failures=$((failures + 1))
}
shot editor
shot editor-info --program 5 --click 520,10
shot editor-models --program 12 --press 436,246
((failures == 0))
