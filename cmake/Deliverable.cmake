# Each deliverable's own code (probe, api, launcher) is one static library that its program,
# its shared library and its tests link whole, because its classes and error codes register
# from static objects in units that nothing else may reference.
#
#   k_deliverable_sources(probe a.cpp b.cpp)   from any directory of the deliverable (a
#                                              source elsewhere by its absolute path)
#   k_deliverable_library(probe)               once, in the deliverable's top directory,
#                                              after its subdirectories: makes kprobe
#   k_link_deliverable(target probe)           links kprobe and the framework's probe build whole

set(K_DELIVERABLE_LIBS kprobe kapi klauncher)

function(k_deliverable_sources deliverable)
  set(abs "")
  foreach(s IN LISTS ARGN)
    # An absolute path lists a source of another deliverable's directory.
    if(IS_ABSOLUTE "${s}")
      list(APPEND abs "${s}")
    else()
      list(APPEND abs "${CMAKE_CURRENT_SOURCE_DIR}/${s}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY K_${deliverable}_SOURCES ${abs})
endfunction()

# Adds each listed subdirectory that has been started.
function(k_add_subdirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

function(k_deliverable_library deliverable)
  get_property(sources GLOBAL PROPERTY K_${deliverable}_SOURCES)
  # A deliverable this platform does not build (the probe process on Windows) has no library.
  if(NOT sources OR NOT deliverable IN_LIST K_PLATFORM_VARIANTS)
    return()
  endif()
  string(TOUPPER ${deliverable} D)
  add_library(k${deliverable} STATIC ${sources})
  # The framework's compile settings only: its objects come in through k_link_deliverable, once,
  # since a library linked whole twice defines every symbol twice.
  target_include_directories(k${deliverable} PUBLIC
    ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/framework
    $<TARGET_PROPERTY:kframework_common,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(k${deliverable} PUBLIC KBUILD_${D})
endfunction()

function(k_link_deliverable target deliverable)
  k_link_framework(${target} ${deliverable})
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,k${deliverable}>")
endfunction()

# k_link_libs(target lib ...): links each library, a deliverable's whole.
function(k_link_libs target)
  foreach(lib IN LISTS ARGN)
    if(lib IN_LIST K_DELIVERABLE_LIBS)
      target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      target_link_libraries(${target} PRIVATE ${lib})
    endif()
  endforeach()
endfunction()
