# The framework is compiled into every deliverable. Most of it is the same in all of them and
# is compiled once; the few sources whose behaviour differs per deliverable (they include a
# header that needs KBUILD_PROBE, KBUILD_API or KBUILD_LAUNCHER) are compiled once per variant.
#
# Classes and error codes register themselves from static objects in units that nothing may
# reference, so each variant library is linked whole: no registering unit is ever dropped.

set(K_VARIANTS probe api launcher)
# The variants this platform builds: the probe process is a Linux program, the client API and
# the launcher are built for Windows too.
if(WIN32)
  set(K_PLATFORM_VARIANTS api launcher)
else()
  set(K_PLATFORM_VARIANTS ${K_VARIANTS})
endif()
set_property(GLOBAL PROPERTY K_COMMON_SOURCES "")
set_property(GLOBAL PROPERTY K_VARIANT_SOURCES "")
set_property(GLOBAL PROPERTY K_EXCEPT_API_SOURCES "")
set_property(GLOBAL PROPERTY K_FRAMEWORK_LIBS "")

# k_framework_sources(COMMON a.cpp ... VARIANT b.cpp ... EXCEPT_API c.cpp ... POSIX d.cpp ...
# WINDOWS e.cpp ...), called from a framework directory. EXCEPT_API sources are shared by the
# probe and launcher builds: they define classes that the client API defines itself, from the
# same headers, in its own library. POSIX and WINDOWS list the files of a platform seam, shared
# by the variants: the Windows build compiles the WINDOWS files and never the POSIX ones, every
# other build the reverse.
function(k_framework_sources)
  cmake_parse_arguments(A "" "" "COMMON;VARIANT;EXCEPT_API;POSIX;WINDOWS" ${ARGN})
  if(WIN32)
    list(APPEND A_COMMON ${A_WINDOWS})
  else()
    list(APPEND A_COMMON ${A_POSIX})
  endif()
  foreach(kind COMMON VARIANT EXCEPT_API)
    set(abs "")
    foreach(s IN LISTS A_${kind})
      list(APPEND abs "${CMAKE_CURRENT_SOURCE_DIR}/${s}")
    endforeach()
    set_property(GLOBAL APPEND PROPERTY K_${kind}_SOURCES ${abs})
  endforeach()
endfunction()

# k_framework_link_libraries(lib ...): outside libraries the framework itself uses.
function(k_framework_link_libraries)
  set_property(GLOBAL APPEND PROPERTY K_FRAMEWORK_LIBS ${ARGN})
endfunction()

# Called once, after every framework directory has added its sources.
function(k_framework_finish)
  get_property(common GLOBAL PROPERTY K_COMMON_SOURCES)
  get_property(variant GLOBAL PROPERTY K_VARIANT_SOURCES)
  get_property(exceptApi GLOBAL PROPERTY K_EXCEPT_API_SOURCES)
  get_property(libs GLOBAL PROPERTY K_FRAMEWORK_LIBS)

  add_library(kframework_common OBJECT ${common})
  target_include_directories(kframework_common PUBLIC ${PROJECT_SOURCE_DIR}/framework ${PROJECT_SOURCE_DIR})
  target_link_libraries(kframework_common PUBLIC ${libs} Threads::Threads)
  add_library(kframework_except_api OBJECT ${exceptApi})
  target_link_libraries(kframework_except_api PUBLIC kframework_common)

  foreach(v IN LISTS K_VARIANTS)
    if(NOT v IN_LIST K_PLATFORM_VARIANTS)
      continue()
    endif()
    string(TOUPPER ${v} V)
    add_library(kframework_${v} STATIC ${variant})
    target_compile_definitions(kframework_${v} PUBLIC KBUILD_${V})
    # Linking the object library directly puts its objects into this archive.
    target_link_libraries(kframework_${v} PUBLIC kframework_common)
    if(NOT v STREQUAL "api")
      target_link_libraries(kframework_${v} PUBLIC kframework_except_api)
    endif()
  endforeach()
endfunction()

# k_link_whole(target lib): links a library of self-registering units without dropping any.
function(k_link_whole target lib)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
endfunction()

# k_link_framework(target variant): the framework as the given deliverable builds it.
function(k_link_framework target variant)
  k_link_whole(${target} kframework_${variant})
endfunction()
