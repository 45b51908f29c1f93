#!/usr/bin/env bash
# The release package as a user gets it: unpacked, it holds both DLLs, the 24 factory programs,
# the factory bank and the guide naming its version; each DLL loads through its entry in a host
# of its word size, and every preset loads into it.
#
#   tests/win32/package-check.sh BUILD_ROOT     (BUILD_ROOT holds win32/, win64/ and dist/)
set -euo pipefail

build_root=$(cd "$1" && pwd)
script_dir=$(cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")" && pwd)
repo_root=$(cd "$script_dir/../.." && pwd)
wine_run="$repo_root/scripts/wine-run"
version=$(head -n 1 "$repo_root/VERSION")
archive="$build_root/dist/KestrumArdentwerker-$version.zip"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

[[ -f $archive ]] || { echo "FAIL: no package at $archive (scripts/package)" >&2; exit 1; }
unzip -q "$archive" -d "$work/unpacked"
cd "$work/unpacked"

# --- contents ------------------------------------------------------------------
for file in "Windows 32-bit/KestrumArdentwerker.dll" "Windows 64-bit/KestrumArdentwerker.dll" \
    "Presets/Kestrum Ardentwerker Factory Bank.fxb" "Read Me.txt"; do
    [[ -f $file ]] || fail "the package lacks '$file'"
done
programs=$(ls Presets/*.fxp 2>/dev/null | wc -l)
[[ $programs -eq 24 ]] || fail "the package holds $programs factory programs, not 24"
grep -q "^Kestrum Ardentwerker $version" "Read Me.txt" || fail "the guide does not name version $version"
grep -q $'\r$' "Read Me.txt" || fail "the guide lacks Windows line ends"
unexpected=$(find . -type f ! -path "./Windows 32-bit/*" ! -path "./Presets/*" ! -path "./Windows 64-bit/*" ! -name "Read Me.txt")
[[ -z $unexpected ]] || fail "the package holds files nobody asked for: $unexpected"

# --- each DLL loads, and takes every preset ------------------------------------
# host BUILD DLL ARGS...: kestrum-host of that word size (its copy in the build tree) on DLL.
host() {
    local build=$1 dll=$2
    shift 2
    "$wine_run" "$build_root/$build/kestrum-host.exe" info "$dll" "$@"
}
check_dll() {
    local build=$1 folder=$2 entry=$3 info
    info=$(host "$build" "$folder/KestrumArdentwerker.dll") || { fail "$folder: the DLL does not load"; return; }
    grep -q "(entry '$entry')" <<<"$info" || fail "$folder: not loaded through '$entry'"
    grep -q "^Programs (24" <<<"$info" || fail "$folder: the DLL does not show its 24 programs"
    host "$build" "$folder/KestrumArdentwerker.dll" --preset "Presets/Kestrum Ardentwerker Factory Bank.fxb" \
        >/dev/null || fail "$folder: the factory bank does not load"
}
check_dll win32 "Windows 32-bit" main
check_dll win64 "Windows 64-bit" VSTPluginMain

# Each program file into one of the DLLs in turn: its name comes back as the current program's.
turn=0
for preset in Presets/*.fxp; do
    builds=(win32 win64)
    folders=("Windows 32-bit" "Windows 64-bit")
    name=${preset#Presets/[0-9][0-9] }
    name=${name%.fxp}
    shown=$(host "${builds[turn]}" "${folders[turn]}/KestrumArdentwerker.dll" --preset "$preset") ||
        { fail "$preset does not load into the ${builds[turn]} DLL"; continue; }
    grep '^Program ' <<<"$shown" | grep -qF "'$name'" || fail "$preset loads, but not as program '$name'"
    turn=$((1 - turn))
done

if ((failures)); then exit 1; fi
echo "package $version: both DLLs load through their entries, 24 programs and the bank load"
