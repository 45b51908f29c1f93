#!/usr/bin/env bash
# The 32-bit and the 64-bit DLL are the same plug-in:
#   presets  the factory programs (.fxp) and the bank (.fxb) each build saves are the same
#            bytes, and a file saved by either build, loaded by the other and saved again comes
#            back byte for byte;
#   state    each saved file loads in either build to the same parameter values, display texts,
#            program and model;
#   sound    the demo rendered through each build with the same noise seed is the same, sample
#            for sample (both compute in SSE2 doubles);
#   editor   screenshots of both builds' editors, on the same program, are the same pixels.
#
#   tests/win32/cross-build.sh BUILD_ROOT     (BUILD_ROOT holds win32/ and win64/)
set -euo pipefail

build_root=$(cd "$1" && pwd)
script_dir=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
wine_run="$script_dir/../../scripts/wine-run"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# host [--x11] BUILD ARGS...: kestrum-host of that build with its DLL, quietly.
host() {
    local wine_args=()
    if [[ $1 == --x11 ]]; then wine_args=(--x11); shift; fi
    local build=$1 command=$2
    shift 2
    (cd "$build_root/$build" && "$wine_run" "${wine_args[@]}" kestrum-host.exe $command KestrumArdentwerker.dll "$@")
}
save() {
    local build=$1 file=$2
    shift 2
    host "$build" "preset save" -o "$file" "$@" >/dev/null
}

# --- presets -----------------------------------------------------------------
for build in win32 win64; do
    host "$build" "preset export-factory" "$work/$build-factory" >/dev/null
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
echo "presets: $(ls "$work/win32-factory" | wc -l) factory programs, the bank, an edited program, both ways"

# --- state -------------------------------------------------------------------
# What info shows after the load, without the line naming the DLL's entry (main or VSTPluginMain).
shown() { host "$1" info --preset "$2" | grep -v '^Plug-in'; }
for file in win32.fxb win64-edited.fxp; do
    shown win32 "$work/$file" >"$work/$file-in-win32.txt"
    shown win64 "$work/$file" >"$work/$file-in-win64.txt"
    grep -q "^Model " "$work/$file-in-win32.txt" || fail "info shows no model after loading $file"
    diff "$work/$file-in-win32.txt" "$work/$file-in-win64.txt" >&2 || fail "$file loads differently in the two builds"
done
echo "state: a bank and a program load to the same values, texts, program and model"

# --- sound -------------------------------------------------------------------
# Header-less float samples: a WAV file's header carries the time it was written.
render_args=(-o sound.raw --noise-seed 1 --program 3 --seconds 4)
for build in win32 win64; do
    host "$build" render "${render_args[@]/sound.raw/$work/$build.raw}" >/dev/null
done
if cmp "$work/win32.raw" "$work/win64.raw" >&2; then
    echo "sound: 4 s of the demo through program 3, the same samples in both builds (largest difference 0)"
else
    fail "the two builds render the demo differently"
fi
# The native build computes alike, when it is there to ask.
native="$build_root/native"
if [[ -x $native/kestrum-host ]]; then
    "$native/kestrum-host" render "$native/KestrumArdentwerker.so" "${render_args[@]/sound.raw/$work/native.raw}" >/dev/null
    cmp "$work/win32.raw" "$work/native.raw" >&2 || fail "the native build renders the demo differently"
fi

# --- editor ------------------------------------------------------------------
for build in win32 win64; do
    host --x11 "$build" editor --program 5 --screenshot "$work/$build.png" --after 1000 >/dev/null
done
differing=$(compare -metric AE "$work/win32.png" "$work/win64.png" null: 2>&1 || true)
if [[ $differing == 0 ]]; then
    echo "editor: both builds' screenshots of program 5 are the same pixels"
else
    fail "the editors' screenshots differ in $differing pixels"
fi

if ((failures)); then exit 1; fi
