#!/usr/bin/env bash
# Checks what a host sees of the DLL without running it:
#  - the export table holds exactly main (32-bit), or VSTPluginMain and main (64-bit);
#  - the imports are Windows system DLLs only (static runtime);
#  - the DLL ships without symbols, which sit beside it in DLL.debug;
#  - on 32-bit, every entry a host calls realigns the stack before it uses SSE (found through
#    DLL.debug); the 64-bit ABI keeps the stack aligned for every call.
set -euo pipefail

dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

headers=$("$objdump" -p "$dll")
wide=false
"$objdump" -f "$dll" | grep -q 'pei-x86-64' && wide=true
expected_exports="main"
$wide && expected_exports="VSTPluginMain main"

exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^[[:space:]]+\[' | awk '{print $NF}')
if [[ "$(echo $exports)" != "$expected_exports" ]]; then
  fail "export table must hold exactly '$expected_exports', found: $(echo $exports)"
fi

# Import libraries spell the names in either case (WINMM.DLL, msvcrt.dll).
allowed='^(kernel32|user32|gdi32|winmm|msvcrt|advapi32|ole32|oleaut32|shell32|comctl32|msimg32|ntdll)\.dll$'
while read -r name; do
  [[ -z "$name" ]] && continue
  if ! [[ "${name,,}" =~ $allowed ]]; then fail "imports a non-system DLL: $name"; fi
done < <(echo "$headers" | awk '/DLL Name:/ {print $3}')

symbols_file="$dll.debug"
if "$objdump" -t "$dll" | grep -q '^\[ *[0-9]*\]'; then fail "the DLL still carries its symbol table"; fi
[[ -f $symbols_file ]] || fail "no symbols file $symbols_file beside the DLL"
symbols=$("$objdump" -t "$symbols_file" 2>/dev/null || true)
# Symbol values are offsets into their section; every entry lies in .text.
text_start=0x$("$objdump" -h "$symbols_file" 2>/dev/null | awk '$2 == ".text" {print $4}')
realigned=(_VSTPluginMain dispatchEffectClass getParameterClass setParameterClass processClass processClassReplacing _DllMain@12)
$wide && realigned=()
for entry in ${realigned[@]+"${realigned[@]}"}; do
  # A symbol table row: [ 74](sec  1)(fl 0x00)(ty   20)(scl   2) (nx 1) 0x000004d0 _DllMain@12
  offset=$(echo "$symbols" | grep -E "\(sec +1\).* 0x[0-9a-f]+ [^ ]*${entry}[^.]*$" | head -1 | awk '{print $(NF-1)}' || true)
  if [[ -z "$offset" ]]; then fail "entry $entry not found in $symbols_file"; continue; fi
  start=$((text_start + offset))
  prologue=$("$objdump" -d --start-address=$start --stop-address=$((start + 24)) "$dll" | grep -E '^ *[0-9a-f]+:' || true)
  if ! echo "$prologue" | grep -q 'and    \$0xfffffff0,%esp'; then fail "entry $entry does not realign the stack"; fi
done

if ((failures)); then exit 1; fi
echo "DLL checks passed: exports [$expected_exports], imports $(echo "$headers" | awk '/DLL Name:/ {printf "%s ", $3}')"
