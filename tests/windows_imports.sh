#!/bin/sh
# windows_imports.sh FOLDER
# Every program and library of the Windows build imports Windows system DLLs only: the
# compiler's runtime (libstdc++, libgcc, winpthread) and zlib are linked in, so a folder holding
# only our files runs. A program may import one of our own DLLs only where it is named here.
# OrvaneAPI.dll exports its exported classes and the launcher's creation function, nothing else;
# Fernlift.exe, which loads it at run time, does not import it; the example programs
# orvane_cycles.exe, first_cycles.exe and buffered_cycles.exe, built as the library's users
# build them, do.
set -eu
folder=$1
# Windows' own DLLs that the build may use.
system='^(kernel32|kernelbase|msvcrt|ucrtbase|ws2_32|iphlpapi|advapi32|user32|shell32|ole32|oleaut32|bcrypt|ntdll|api-ms-win-.*)\.dll$'
# Programs that use the client API's library, as its users do.
ours='^(test_orvane_api_library\.exe|orvane_cycles\.exe|first_cycles\.exe|buffered_cycles\.exe) orvaneapi\.dll$'
classes="KOrvaneAPI KData KData6D KDataXYZ KDataCentroids KDataPixels KDataTemperatures KSettings KSystemInformation"
# The one function the launcher looks up when it loads the library at run time.
function=KOrvaneAPICreateLaunchClient
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One pass over every file: "program dll" per import.
x86_64-w64-mingw32-objdump -p "$folder"/*.exe "$folder"/*.dll 2>/dev/null | awk '
  / file format / { file = $1; sub(/:$/, "", file); n = split(file, parts, "/"); file = parts[n]; print file > "/dev/stderr"; next }
  /^[[:space:]]*DLL Name: / { print tolower(file " " $3) }
' >"$work/imports" 2>"$work/files"
checked=$(wc -l <"$work/files")
status=0
while read -r program dll; do
  if ! printf '%s\n' "$dll" | grep -Eq "$system" && ! printf '%s %s\n' "$program" "$dll" | grep -Eq "$ours"; then
    echo "$program imports $dll"
    status=1
  fi
done <"$work/imports"

# The launcher binds the client API at run time only: it is checked above like every program.
if [ ! -f "$folder/Fernlift.exe" ]; then
  echo "no Fernlift.exe"
  status=1
fi

# The example program binds the client API through its import library.
if [ ! -f "$folder/orvane_cycles.exe" ]; then
  echo "no orvane_cycles.exe"
  status=1
elif ! grep -q -x "orvane_cycles.exe orvaneapi.dll" "$work/imports"; then
  echo "orvane_cycles.exe does not import OrvaneAPI.dll"
  status=1
fi

library="$folder/OrvaneAPI.dll"
if [ ! -f "$library" ]; then
  echo "no OrvaneAPI.dll"
  status=1
else
  x86_64-w64-mingw32-objdump -p "$library" | awk '
    /\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    table && /^[[:space:]]*\[[[:space:]]*[0-9]+\]/ { print $NF; next }
    table && NF == 0 { table = 0 }
  ' | x86_64-w64-mingw32-c++filt >"$work/exports"
  pattern=$(echo "$classes" | sed 's/ /|/g')
  if ! grep -q -x "$function" "$work/exports"; then
    echo "OrvaneAPI.dll does not export $function"
    status=1
  fi
  if grep -v -x "$function" "$work/exports" | grep -v -E "^($pattern)::" >"$work/others"; then
    echo "OrvaneAPI.dll exports more than its classes and $function:"
    sed 's/^/  /' "$work/others"
    status=1
  fi
  for class in $classes; do
    if ! grep -q "^$class::$class(" "$work/exports"; then
      echo "OrvaneAPI.dll does not export $class"
      status=1
    fi
  done
  echo "OrvaneAPI.dll exports $(wc -l <"$work/exports") members of its $(echo "$classes" | wc -w) classes"
fi
echo "$checked programs and libraries checked"
[ "$checked" -gt 0 ] || exit 1
exit "$status"
