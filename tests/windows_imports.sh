#!/bin/sh
# windows_imports.sh FOLDER
# Every program and library of the Windows build imports Windows system DLLs only: the
# compiler's runtime (libstdc++, libgcc, winpthread) and zlib are linked in, so a folder holding
# only our files runs. A program may import one of our own DLLs only where it is named here.
set -eu
folder=$1
# Windows' own DLLs that the build may use.
system='^(kernel32|kernelbase|msvcrt|ucrtbase|ws2_32|iphlpapi|advapi32|user32|shell32|ole32|oleaut32|bcrypt|ntdll|api-ms-win-.*)\.dll$'
status=0
checked=0
for file in "$folder"/*.exe "$folder"/*.dll; do
  [ -e "$file" ] || continue
  checked=$((checked + 1))
  for dll in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    if ! printf '%s\n' "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$system"; then
      echo "$(basename "$file") imports $dll"
      status=1
    fi
  done
done
echo "$checked programs and libraries checked"
[ "$checked" -gt 0 ] || exit 1
exit "$status"
