#!/usr/bin/env bash
# Checks what a host sees of the DLL without running it:
#  - the export table holds exactly one name, main;
#  - the imports are Windows system DLLs only (static runtime);
#  - every entry a host calls realigns the stack before it uses SSE.
set -euo pipefail

dll=$1
objdump=${2:-i686-w64-mingw32-objdump}
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

headers=$("$objdump" -p "$dll")

exports=$(echo "$headers" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^[[:space:]]+\[' | awk '{print $NF}')
if [[ "$exports" != "main" ]]; then
  fail "export table must hold exactly 'main', found: $(echo $exports)"
fi

allowed='^(KERNEL32|USER32|GDI32|WINMM|msvcrt|ADVAPI32|ole32|OLEAUT32|SHELL32|COMCTL32|MSIMG32|ntdll)\.dll$'
while read -r name; do
  [[ -z "$name" ]] && continue
  if ! [[ "$name" =~ $allowed ]]; then fail "imports a non-system DLL: $name"; fi
done < <(echo "$headers" | awk '/DLL Name:/ {print $3}')

disassembly=$("$objdump" -d "$dll")
for entry in _VSTPluginMain dispatchEffectClass getParameterClass setParameterClass processClass processClassReplacing _DllMain@12; do
  prologue=$(echo "$disassembly" | grep -A4 -E "<[^>]*${entry}[^.>]*>:$" | head -5 || true)
  if [[ -z "$prologue" ]]; then fail "entry $entry not found"; continue; fi
  if ! echo "$prologue" | grep -q 'and    \$0xfffffff0,%esp'; then fail "entry $entry does not realign the stack"; fi
done

if ((failures)); then exit 1; fi
echo "DLL checks passed: exports [main], imports $(echo "$headers" | awk '/DLL Name:/ {printf "%s ", $3}')"
