# Cross-builds the Windows deliverables and their tests on Linux with Debian's mingw-w64
# (x86-64, POSIX thread model); the tests run under wine (scripts/test-windows.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(K_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${K_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${K_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${K_MINGW_TRIPLET}-windres)

# Libraries and headers of the target (zlib from libz-mingw-w64-dev) come from the
# cross-compiler's own root only; programs run on the build machine come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${K_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The compiler's runtime (libgcc, libstdc++, winpthread) is linked into every program and
# library, so that a folder holding only our files runs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

# Tests run under wine, in a prefix of the build directory's own that scripts/test-windows.sh
# makes once; no Mono or Gecko installer is ever offered.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
