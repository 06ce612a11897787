# The Windows build (cmake/toolchain-mingw-w64.cmake). Third-party code comes from Debian only:
# zlib from libz-mingw-w64-dev, GoogleTest built from Debian's googletest sources, pugixml from
# Debian's source package, which scripts/build-windows.sh unpacks into the build directory.
# The packages the tree asks for by find_package are answered here, before any directory asks.

# Every program and library of the build in one folder, as they are installed: a program
# finds the libraries and the helper programs it starts beside itself.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Windows 7 and later: the socket library's inet_ntop and inet_pton are there.
add_compile_definitions(_WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)

# Answers find_package(NAME) with the given text, whatever the directory asks.
function(k_windows_package name text)
  string(TOLOWER ${name} file)
  file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/${file}-config.cmake "${text}\nset(${name}_FOUND TRUE)\n")
endfunction()

# zlib's static library, not its DLL.
set(ZLIB_USE_STATIC_LIBS ON)

set(K_PUGIXML_SOURCE_DIR "" CACHE PATH "Unpacked source package of pugixml (scripts/build-windows.sh)")
if(NOT EXISTS "${K_PUGIXML_SOURCE_DIR}/src/pugixml.cpp")
  message(FATAL_ERROR "K_PUGIXML_SOURCE_DIR must name pugixml's unpacked source package")
endif()
add_library(pugixml STATIC ${K_PUGIXML_SOURCE_DIR}/src/pugixml.cpp)
target_include_directories(pugixml SYSTEM PUBLIC ${K_PUGIXML_SOURCE_DIR}/src)
add_library(pugixml::pugixml ALIAS pugixml)
k_windows_package(pugixml "")

if(K_BUILD_TESTS)
  set(K_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian's googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${K_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  k_windows_package(GTest "")

  # Eigen, a reference of the geometry tests, is headers only: Debian's serve any target.
  k_windows_package(Eigen3 "if(NOT TARGET Eigen3::Eigen)
  add_library(Eigen3::Eigen INTERFACE IMPORTED)
  set_target_properties(Eigen3::Eigen PROPERTIES INTERFACE_INCLUDE_DIRECTORIES /usr/include/eigen3)
endif()")

  # Debian has no OpenSSL for mingw-w64: a test that takes it as its reference stays on Linux
  # (tests/CMakeLists.txt reads the reason).
  k_windows_package(OpenSSL "if(NOT TARGET OpenSSL::Crypto)
  add_library(OpenSSL::Crypto INTERFACE IMPORTED)
  set_target_properties(OpenSSL::Crypto PROPERTIES K_LINUX_ONLY \"OpenSSL, its reference, is Linux's only\")
endif()")
endif()
