# The include rule of the layer check, run by CheckLayers.cmake in its own scope: a file
# of one of our targets includes only headers of that target or of a library it links,
# directly or through others. Every library exports the project root, so the compiler
# alone would not see such an include; this reads them.
#
# In: TREE (a tree configured with the file API's codemodel query), SOURCE, and reach_<target>:
# each of our targets and what it links, directly or through others. Out: appends to faults;
# files_read.
#
# A source belongs to the target that compiles it. A header belongs to the target that
# compiles the source of the same name beside it; one with no source of its own, to the
# one library of its folder, or, in a folder of several libraries, to the one named here.
set(header_owners
    "platform/dialog/WinTypes.h veskora_dialog_core"
    "platform/dialog/VideoTypes.h veskora_dialog_core"
    "platform/dialog/Window.h veskora_dialog"
    "platform/dialog/QtHandles.h veskora_dialog"
    "platform/dialog/DialogTemplate.h veskora_dialog"
    "settings/MotionCommand.h veskora_settings"
    "settings/MotionSink.h veskora_settings"
    "app/PanelOptions.h veskora_panel"
    "app/MotionTarget.h veskora_panel"
    "tracking/Sse2.h veskora_tracking"
    "tracking/TrackingObserver.h veskora_tracking"
    "dialogs/PanelSettings.h veskora_panel"
    "app/SerialNotification.h veskora_panel"
    "app/HandledSignals.h veskora")
foreach(entry IN LISTS header_owners)
  string(REPLACE " " ";" pair "${entry}")
  list(GET pair 0 header)
  list(GET pair 1 owner)
  set("owner_${header}" "${owner}")
endforeach()

file(GLOB reply_index "${TREE}/.cmake/api/v1/reply/index-*.json")
if(NOT reply_index)
  message(FATAL_ERROR "no file API reply in '${TREE}': nothing was checked")
endif()
list(GET reply_index -1 reply_index)
get_filename_component(reply_dir "${reply_index}" DIRECTORY)
file(READ "${reply_index}" index_json)
string(JSON codemodel_file GET "${index_json}" reply codemodel-v2 jsonFile)
file(READ "${reply_dir}/${codemodel_file}" codemodel_json)
string(JSON target_count LENGTH "${codemodel_json}" configurations 0 targets)

# Our targets' sources inside the source tree, and the folders they sit in.
set(compiled "")
set(folders "")
math(EXPR last_target "${target_count} - 1")
foreach(i RANGE ${last_target})
  string(JSON target_name GET "${codemodel_json}" configurations 0 targets ${i} name)
  if(NOT target_name MATCHES "^veskora" OR target_name MATCHES "_autogen")
    continue()
  endif()
  string(JSON target_file GET "${codemodel_json}" configurations 0 targets ${i} jsonFile)
  file(READ "${reply_dir}/${target_file}" target_json)
  string(JSON type GET "${target_json}" type)
  if(type STREQUAL "UTILITY")
    continue()
  endif()
  list(APPEND compiled "${target_name}")
  set("files_${target_name}" "")
  string(JSON source_count ERROR_VARIABLE no_sources LENGTH "${target_json}" sources)
  if(no_sources)
    continue()
  endif()
  math(EXPR last_source "${source_count} - 1")
  foreach(j RANGE ${last_source})
    string(JSON path GET "${target_json}" sources ${j} path)
    string(JSON generated ERROR_VARIABLE no_generated_flag GET "${target_json}" sources ${j} isGenerated)
    if(generated OR IS_ABSOLUTE "${path}" OR NOT path MATCHES "\\.(cpp|cc|c|mm)$")
      continue()
    endif()
    list(APPEND "files_${target_name}" "${path}")
    set("owner_${path}" "${target_name}")
    get_filename_component(folder "${path}" DIRECTORY)
    list(APPEND folders "${folder}")
    list(APPEND "targets_in_${folder}" "${target_name}")
  endforeach()
endforeach()
foreach(folder IN LISTS folders)
  list(REMOVE_DUPLICATES "targets_in_${folder}")
endforeach()

# Each file's quoted includes that name a file of the tree, from the project root (the
# style of this project) or beside the file.
function(read_includes file out)
  file(STRINGS "${SOURCE}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  get_filename_component(folder "${file}" DIRECTORY)
  set(found "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    if(EXISTS "${SOURCE}/${name}")
      list(APPEND found "${name}")
    elseif(EXISTS "${SOURCE}/${folder}/${name}")
      list(APPEND found "${folder}/${name}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(header_owner header out)
  if(DEFINED "owner_${header}")
    set(${out} "${owner_${header}}" PARENT_SCOPE)
    return()
  endif()
  string(REGEX REPLACE "\\.[^./]+$" "" stem "${header}")
  foreach(extension cpp cc c mm)
    if(DEFINED "owner_${stem}.${extension}")
      set(${out} "${owner_${stem}.${extension}}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  get_filename_component(folder "${header}" DIRECTORY)
  list(LENGTH "targets_in_${folder}" count)
  if(count EQUAL 1)
    set(${out} "${targets_in_${folder}}" PARENT_SCOPE)
  elseif(count EQUAL 0)
    set(${out} "" PARENT_SCOPE)
  else()
    set(${out} "?" PARENT_SCOPE)
  endif()
endfunction()

# Walk from every target's sources through the headers they reach; a header is read once
# and checked against its own library, whoever includes it.
set(pending "")
foreach(target IN LISTS compiled)
  list(APPEND pending ${files_${target}})
endforeach()
set(seen "${pending}")
set(unowned "")
while(pending)
  list(POP_FRONT pending file)
  header_owner("${file}" owner)
  read_includes("${file}" included)
  foreach(header IN LISTS included)
    if(NOT header IN_LIST seen)
      list(APPEND seen "${header}")
      list(APPEND pending "${header}")
    endif()
    if(owner STREQUAL "" OR owner STREQUAL "?")
      continue()
    endif()
    header_owner("${header}" header_library)
    if(header_library STREQUAL "?")
      list(APPEND unowned "${header}")
    elseif(NOT header_library STREQUAL "" AND NOT header_library STREQUAL owner
           AND NOT header_library IN_LIST "reach_${owner}")
      list(APPEND faults "${file} (${owner}) includes ${header} of ${header_library}, which ${owner} does not link")
    endif()
  endforeach()
endwhile()
list(REMOVE_DUPLICATES unowned)
foreach(header IN LISTS unowned)
  list(APPEND faults "${header}: no source of its own in a folder of several libraries: name its library in header_owners (${CMAKE_CURRENT_LIST_FILE})")
endforeach()
list(LENGTH seen files_read)
if(files_read EQUAL 0)
  message(FATAL_ERROR "the file API named no source of ours in '${TREE}': no include was checked")
endif()
