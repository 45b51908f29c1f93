#!/usr/bin/env bash
# Presets move between the 32-bit and the 64-bit DLL unchanged: the factory programs (.fxp) and
# the bank (.fxb) each build saves are the same bytes, and a file saved by either build, loaded
# by the other and saved again comes back byte for byte.
#
#   tests/win32/cross-build-presets.sh BUILD_ROOT     (BUILD_ROOT holds win32/ and win64/)
set -euo pipefail

build_root=$(cd "$1" && pwd)
script_dir=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
wine_run="$script_dir/../../scripts/wine-run"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# save BUILD FILE [ARGS...]: kestrum-host preset save with that build.
save() {
    local build=$1 file=$2
    shift 2
    (cd "$build_root/$build" && "$wine_run" kestrum-host.exe preset save KestrumArdentwerker.dll -o "$file" "$@" >/dev/null)
}

for build in win32 win64; do
    (cd "$build_root/$build" && "$wine_run" kestrum-host.exe preset export-factory KestrumArdentwerker.dll "$work/$build-factory" >/dev/null)
    save "$build" "$work/$build.fxb"
    save "$build" "$work/$build-edited.fxp" --program 7 --model Warm --param Drive=6dB
done
cmp -s "$work/win32.fxb" "$work/win64.fxb" || fail "the factory banks differ"
cmp -s "$work/win32-edited.fxp" "$work/win64-edited.fxp" || fail "the edited programs differ"
diff -rq "$work/win32-factory" "$work/win64-factory" >/dev/null || fail "the factory programs differ"

for pair in "win32 win64" "win64 win32"; do
    read -r saver loader <<<"$pair"
    for file in "$saver.fxb" "$saver-edited.fxp"; do
        save "$loader" "$work/again-$file" --preset "$work/$file"
        cmp -s "$work/$file" "$work/again-$file" || fail "$file saved by $saver does not come back from $loader"
    done
done

if ((failures)); then exit 1; fi
echo "presets agree between the builds: $(ls "$work/win32-factory" | wc -l) factory programs, the bank, an edited program, both ways"
