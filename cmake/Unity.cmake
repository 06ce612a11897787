# Unity builds: each target compiles its sources in batches, one translation unit per batch.
# The sources are small and most of their compile time is the headers they share, so a batch
# costs little more than one of its sources (a build takes a fraction of the time).
#
# Sources in one batch share their file-local names. The names every registering source uses
# for its own (kErrors, the error codes it registers; kClass, the class name its error texts
# show) are made unique per source: CMake defines K_UNITY_SOURCE to a value of each source's
# own before including it, and the names are macros that append it. Any other file-local name
# is unique within its target (a clash fails the build, so it cannot pass unseen), or its source
# is compiled on its own: K_UNITY_APART lists those, relative to the top directory. The Windows
# platform files (*Windows.cpp, *_windows.cpp) are compiled on their own too: Windows' header
# defines macros (CopyFile, MoveFile, ...) that would rename what later sources declare.
#
#   cmake -DCMAKE_UNITY_BUILD=OFF ...   compiles source by source (scripts/build.sh has it on)

set(CMAKE_UNITY_BUILD_UNIQUE_ID K_UNITY_SOURCE)
set(K_UNITY_LOCAL_NAMES kErrors kClass)
# Sources with a file-local name (an error code, a timing point, a constant) that another
# source of their target defines too, or with a system header that clashes with another's (the
# kernel's TCP header beside the C library's).
set(K_UNITY_APART
  api/data/KT850CameraTemperature.cpp
  api/data/KT850CycleCentroid.cpp
  api/data/KT850CyclePixel.cpp
  api/data/KT850ExposureCentroid.cpp
  api/data/KT850ExposurePixel.cpp
  api/driver/KMessageDriverProxy2Driver_fileTransferController.cpp
  api/settings/KDataExchangeMode.cpp
  api/settings/KMarker.cpp
  api/settings/KTimingBoardSettings.cpp
  framework/archive/KArchiveXMLMatrices.cpp
  framework/archive/KArchiveXMLObjects.cpp
  framework/archive/KArchiveXMLValues.cpp
  framework/geometry/Frame.cpp
  framework/geometry/FramePose.cpp
  framework/geometry/IntMatrixSet.cpp
  framework/geometry/IntMatrixText.cpp
  framework/geometry/PointCovariance.cpp
  framework/geometry/TAxis.cpp
  framework/geometry/TAxisSet.cpp
  framework/net/KNetObjectEthernetUDP.cpp
  framework/socket/KSocketLocalDGram.cpp
  launcher/archive/KArchiveMRead.cpp
  launcher/archive/KArchiveMTokens.cpp
  launcher/corvel/KCorvelConnectionClientStateConnecting.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_disconnect.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_error.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_eventNotification.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_feedbackMessage.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_grantMeasurementHandle.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_resultFailure.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_resultStringFailure.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_resultStringSuccess.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_resultSuccess.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_revokeMeasurementHandle.cpp
  launcher/corvel/KMessageCorvelServer2CorvelClient_stateChange.cpp
  probe/core/KConnectionToCorvelStateConnecting.cpp
  probe/core/KConnectionToCorvelStateIdle.cpp
  probe/core/KSondrixConnectionToCorvel.cpp
  probe/device/KConnectionToProbeStateConnected.cpp
  probe/device/KProbeCommunicator.cpp
  probe/device/KProbeMetaCommunicator.cpp
  probe/device/KProbeMetaCommunicatorTMB.cpp
  tests/api/export/test_export_data.cpp
  tests/framework/geometry/test_axis.cpp
  tests/framework/geometry/test_best_fit.cpp
  tests/framework/geometry/test_frame.cpp
  tests/framework/geometry/test_frame_fit.cpp
  tests/framework/geometry/test_frame_orientation.cpp
  tests/framework/geometry/test_quaternion.cpp
  tests/framework/geometry/test_vector_array.cpp
  tests/peers/tcp_delivery.cpp
)

# k_unity_finish(): called once, after every target is made.
function(k_unity_finish)
  set(before "#ifndef K_UNITY_JOIN\n#define K_UNITY_JOIN2(a, b) a##_##b\n#define K_UNITY_JOIN(a, b) K_UNITY_JOIN2(a, b)\n#endif")
  set(after "")
  foreach(name IN LISTS K_UNITY_LOCAL_NAMES)
    string(APPEND before "\n#define ${name} K_UNITY_JOIN(${name}, K_UNITY_SOURCE)")
    string(APPEND after "#undef ${name}\n")
  endforeach()
  list(TRANSFORM K_UNITY_APART PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE apart)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    if(apart)
      set_source_files_properties(${apart} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
        set_target_properties(${target} PROPERTIES
          UNITY_BUILD_CODE_BEFORE_INCLUDE "${before}" UNITY_BUILD_CODE_AFTER_INCLUDE "${after}")
        get_target_property(sources ${target} SOURCES)
        get_target_property(sourceDir ${target} SOURCE_DIR)
        list(FILTER sources INCLUDE REGEX "(Windows|_windows)\\.cpp$")
        foreach(source IN LISTS sources)
          if(NOT IS_ABSOLUTE "${source}")
            set(source "${sourceDir}/${source}")
          endif()
          set_source_files_properties(${source} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endforeach()
      endif()
    endforeach()
  endwhile()
endfunction()
