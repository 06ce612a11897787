# Shell functions of the tests that use the installed OrvaneAPI package (sourced).
#   fail MESSAGE                                  says what failed and ends the test with 1
#   install_package BUILD_DIR PREFIX WORK         cmake --install of the library into PREFIX
#   build_against PREFIX SOURCE_DIR BUILD_DIR CXX [LINKER_FLAGS]
#                                                 configures and builds a project of the
#                                                 library's users from the package alone,
#                                                 compiled with K_USER_CXX_FLAGS (the tree's
#                                                 warnings) when it is set
#   guide_listing GUIDE FILE                      the guide's listing of the file: the fenced
#                                                 block after the line "<!-- FILE -->"
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

install_package() {
  cmake --install "$1" --prefix "$2" >"$3/install.log" || { cat "$3/install.log"; fail "install"; }
  [ -n "$(find "$2" -name libOrvaneAPI.so)" ] || fail "no libOrvaneAPI.so installed"
  [ -f "$2/include/OrvaneAPI/KOrvaneAPI.h" ] || fail "no headers installed"
}

build_against() {
  cmake -S "$2" -B "$3" -G Ninja -DCMAKE_CXX_COMPILER="$4" -DCMAKE_PREFIX_PATH="$1" \
    -DCMAKE_CXX_FLAGS="${K_USER_CXX_FLAGS:-}" -DCMAKE_EXE_LINKER_FLAGS="${5:-}" >"$3.configure.log" 2>&1 || { cat "$3.configure.log"; fail "configure $2"; }
  cmake --build "$3" >"$3.build.log" 2>&1 || { cat "$3.build.log"; fail "build $2"; }
}

guide_listing() {
  awk -v name="<!-- $2 -->" '$0 == name { named = 1; next }
       named && /^```/ { if (inside) exit; inside = 1; next }
       inside { print }' "$1"
}
