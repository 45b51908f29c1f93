#!/usr/bin/env bash
# The Linux plug-in must load on any desktop: it may need only the C library (with its maths and
# loader), libX11 and its extensions, FreeType and fontconfig. The C++ runtime, libgcc and
# libjpeg are linked in. Prints what it needs and fails on anything else.
#
#   tests/x11/check-needed-libraries.sh KestrumArdentwerker.so
set -euo pipefail

plugin=${1:?usage: check-needed-libraries.sh PLUGIN.so}
allowed='^(libc\.so\.6|libm\.so\.6|ld-linux-x86-64\.so\.2|libX11\.so\.6|libXext\.so\.6|libXfixes\.so\.3|libfreetype\.so\.6|libfontconfig\.so\.1)$'

mapfile -t needed < <(readelf -d "$plugin" | sed -nE 's/.*\(NEEDED\).*\[(.*)\]/\1/p')
[[ ${#needed[@]} -gt 0 ]] || { echo "check-needed-libraries: readelf found no NEEDED entries in $plugin" >&2; exit 1; }
echo "$plugin needs: ${needed[*]}"
bad=0
for library in "${needed[@]}"; do
    if ! [[ $library =~ $allowed ]]; then
        echo "check-needed-libraries: $library is not on every Linux desktop (link it in or drop it)" >&2
        bad=1
    fi
done
exit $bad
