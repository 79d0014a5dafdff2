# The layer check run on libraries with planted faults (planted/) must fail and name each
# one, and must not blame the include that a transitive link allows.
#   cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P CheckPlanted.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${CMAKE_CURRENT_LIST_DIR}/planted"
                        "-DWORK=${WORK}" -P "${CHECK}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
set(expected
    "tracking/Tracker.h (veskora_tracking) includes platform/capture/Camera.h of veskora_capture, which veskora_tracking does not link"
    "platform/dialog/Shared.h: no source of its own in a folder of several libraries"
    "veskora_serial links Qt Widgets")
set(misses "")
foreach(fault IN LISTS expected)
  string(FIND "${output}" "${fault}" at)
  if(at EQUAL -1)
    list(APPEND misses "not named: ${fault}")
  endif()
endforeach()
string(FIND "${output}" "guiding/Guide.cpp" at)
if(NOT at EQUAL -1)
  list(APPEND misses "blamed: guiding/Guide.cpp, whose include its link to the tracker allows")
endif()
if(result EQUAL 0)
  list(APPEND misses "the check passed")
endif()
if(misses)
  list(JOIN misses "\n  " text)
  message(FATAL_ERROR "the layer check missed planted faults:\n  ${text}\nits output: ${output}")
endif()
