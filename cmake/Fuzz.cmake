# The libFuzzer build (K_FUZZ, clang only): every source is compiled with the fuzzer's coverage
# instrumentation and AddressSanitizer and UndefinedBehaviorSanitizer, so that a finding in
# the framework shows where it happens; only the targets in fuzz/ link the fuzzer's driver.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "K_FUZZ needs clang: configure with CC=clang CXX=clang++ (scripts/build.sh --sanitize does)")
endif()
# Line tables (-g1, after the build type's -g) are all a finding's stack trace reads.
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -g1)
add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
