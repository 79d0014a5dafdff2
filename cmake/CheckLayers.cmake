cmake_minimum_required(VERSION 3.25)
# Fails when a library of ours links a layer above it, a library that must stay free of Qt
# links Qt, or a file includes a header of a library its target does not link
# (LayerIncludes.cmake). Configures the project once, for the dependency graph CMake draws
# with --graphviz and the targets' sources from its file API.
#   cmake -DSOURCE=<project root> -DWORK=<scratch folder> -P cmake/CheckLayers.cmake
#
# Layers, lowest first; a library may link its own layer only along the edges listed.
#   0 platform: our stand-ins for the dialog framework, the capture service, the code page;
#     the SER file format the capture service replays; opening the files the operator names;
#     the frames astronomy cameras send; the INDI client connection and the INDI camera
#   1 resources: dialog templates, strings, the icon
#   2 the system's own logic: settings, serial link, tracker, webcam view, readout
#     arithmetic, guiding, recording, the INDI mount
#   3 the panel: the main dialog and its settings dialogs
#   4 the program
# The simulated telescope stands apart: it links nothing of ours, and only the program
# links it.
set(layer_veskora_dialog_core 0)
set(layer_veskora_dialog 0)
set(layer_veskora_capture 0)
set(layer_veskora_codepage 0)
set(layer_veskora_ser 0)
set(layer_veskora_files 0)
set(layer_veskora_camera_frames 0)
set(layer_veskora_indi_client 0)
set(layer_veskora_indi_camera 0)
set(layer_veskora_indi_capture 0)
set(layer_veskora_resources 1)
set(layer_veskora_settings 2)
set(layer_veskora_settings_folder 2)
set(layer_veskora_side_settings 2)
set(layer_veskora_serial 2)
set(layer_veskora_portname 2)
set(layer_veskora_tracking 2)
set(layer_veskora_webcam 2)
set(layer_veskora_skyposition 2)
set(layer_veskora_guiding 2)
set(layer_veskora_guiding_ui 2)
set(layer_veskora_ephemeris 2)
set(layer_veskora_recording 2)
set(layer_veskora_indi_mount 2)
set(layer_veskora_panel 3)
set(layer_veskora 4)

set(same_layer_edges
    "veskora_dialog -> veskora_dialog_core"
    "veskora_capture -> veskora_dialog"
    "veskora_capture -> veskora_ser"
    "veskora_capture -> veskora_files"
    "veskora_indi_camera -> veskora_indi_client"
    "veskora_indi_camera -> veskora_camera_frames"
    "veskora_indi_capture -> veskora_indi_camera"
    "veskora_indi_capture -> veskora_capture"
    "veskora_ser -> veskora_files"
    "veskora_serial -> veskora_settings"
    "veskora_indi_mount -> veskora_settings"
    "veskora_serial -> veskora_side_settings"
    "veskora_side_settings -> veskora_guiding"
    "veskora_serial -> veskora_portname"
    "veskora_tracking -> veskora_settings"
    "veskora_webcam -> veskora_tracking"
    "veskora_guiding -> veskora_tracking"
    "veskora_guiding -> veskora_settings"
    "veskora_guiding_ui -> veskora_guiding")
set(qt_free veskora_dialog_core veskora_codepage veskora_files veskora_camera_frames veskora_settings veskora_tracking veskora_portname
    veskora_skyposition veskora_guiding veskora_ephemeris veskora_ser veskora_recording veskora_indi_mount
    veskora_indi_client veskora_indi_camera)
# Libraries that may use Qt but show nothing, so link no widgets, directly or through others.
set(widget_free veskora_serial veskora_settings_folder veskora_sim)

set(TREE "${WORK}/tree")
set(GRAPH "${WORK}/deps.dot")
file(REMOVE_RECURSE "${TREE}/.cmake/api/v1/reply")
file(WRITE "${TREE}/.cmake/api/v1/query/codemodel-v2" "")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${TREE}" -G Ninja
                        "--graphviz=${GRAPH}" -DVESKORA_TESTS=OFF -DVESKORA_BENCH=OFF
                RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE} for its graph failed")
endif()
if(NOT EXISTS "${GRAPH}")
  message(FATAL_ERROR "no dependency graph at '${GRAPH}'")
endif()
file(STRINGS "${GRAPH}" lines REGEX "// .* -> ")
set(faults "")
set(edges 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "// ([^ ]+) -> ([^ ]+)$")
    continue()
  endif()
  set(from "${CMAKE_MATCH_1}")
  set(to "${CMAKE_MATCH_2}")
  # AUTOMOC's code generator is a build tool, not a library linked in.
  if(to MATCHES "^Qt6::(moc|uic|rcc)$")
    continue()
  endif()
  list(APPEND "links_${from}" "${to}")
  if(NOT from MATCHES "^veskora")
    continue()
  endif()
  list(APPEND ours "${from}")
  math(EXPR edges "${edges} + 1")
  if(from STREQUAL "veskora_sim")
    if(to MATCHES "^veskora")
      list(APPEND faults "${from} -> ${to}: the simulated telescope links nothing of ours")
    endif()
    continue()
  endif()
  if(to STREQUAL "veskora_sim")
    if(NOT from STREQUAL "veskora")
      list(APPEND faults "${from} -> ${to}: only the program links the simulated telescope")
    endif()
    continue()
  endif()
  if(to MATCHES "^Qt" AND from IN_LIST qt_free)
    list(APPEND faults "${from} -> ${to}: this library stays free of Qt")
    continue()
  endif()
  if(NOT to MATCHES "^veskora")
    continue()
  endif()
  if(NOT DEFINED layer_${from} OR NOT DEFINED layer_${to})
    list(APPEND faults "${from} -> ${to}: a library with no layer; give it one in ${CMAKE_CURRENT_LIST_FILE}")
    continue()
  endif()
  if(layer_${from} LESS layer_${to})
    list(APPEND faults "${from} (layer ${layer_${from}}) -> ${to} (layer ${layer_${to}}): links a layer above it")
  elseif(layer_${from} EQUAL layer_${to} AND NOT "${from} -> ${to}" IN_LIST same_layer_edges)
    list(APPEND faults "${from} -> ${to}: an edge within layer ${layer_${from}} that is not allowed")
  endif()
endforeach()

if(edges EQUAL 0)
  message(FATAL_ERROR "the graph in '${GRAPH}' has no edge of ours: nothing was checked")
endif()

# What each of our targets links, directly or through others.
list(REMOVE_DUPLICATES ours)
foreach(target IN LISTS ours)
  set(reach "${target}")
  set(queue "${links_${target}}")
  while(queue)
    list(POP_FRONT queue next)
    if(NOT next IN_LIST reach)
      list(APPEND reach "${next}")
      list(APPEND queue ${links_${next}})
    endif()
  endwhile()
  set("reach_${target}" "${reach}")
endforeach()
foreach(library IN LISTS widget_free)
  if("Qt6::Widgets" IN_LIST "reach_${library}")
    list(APPEND faults "${library} links Qt Widgets: it shows nothing, and stays free of windows")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/LayerIncludes.cmake")

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "layer faults:\n  ${text}")
endif()
message(STATUS "layers hold: ${edges} edges of ours and the includes of ${files_read} files checked")
