// The host of the tests' precompiled header (tests/CMakeLists.txt): it has no tests of its own.
