# One static library per layer. A layer links only the layers below it, and a build-time check
# refuses an include of a folder that is not its own or below it:
#
#   core                      nothing but Qt
#   data        -> core       SQLite, PostgreSQL, OpenSSL
#   widgets     -> core       shared widgets, the theme
#   access, catalogue, prescription   -> widgets, data
#   records, settings         -> prescription
#   app         -> every screen folder
#
# kavoru_layer(<folder> [BELOW <folder>...] [ROOMS <room>...]) makes kavoru_<folder> from
# src/<folder>, links kavoru_<below> for each folder below it, and checks the folder's includes
# before compiling. With ROOMS the layer is a wing of rooms, subfolders listed lowest first
# ("kit", "designs/one"): its files are those of the rooms, and a room may include its own
# headers, those of the rooms before it and those of the layers below; a room inside another
# ("designs/one" in "designs") is listed before it. The layers above see the whole wing.

set(KAVORU_LAYER_CHECK ${CMAKE_CURRENT_LIST_DIR}/check_layer_includes.cmake)

function(kavoru_layer folder)
  cmake_parse_arguments(L "" "" "BELOW;ROOMS" ${ARGN})
  set(target kavoru_${folder})
  set(rooms ".")
  if(L_ROOMS)
    set(rooms ${L_ROOMS})
  endif()
  set(sources "")
  foreach(room ${rooms})
    set(dir ${KAVORU_SRC_DIR}/${folder})
    if(NOT room STREQUAL ".")
      string(APPEND dir /${room})
    endif()
    file(GLOB room_sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    set(room_sources_${room} ${room_sources})
    list(APPEND sources ${room_sources})
  endforeach()
  list(FILTER sources EXCLUDE REGEX ".*/app/main\\.cpp$")
  add_library(${target} STATIC ${sources})
  # A batch pays for loading the precompiled Qt headers once instead of once per file.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${KAVORU_UNITY_BUILD}
                                             UNITY_BUILD_BATCH_SIZE 16)
  target_include_directories(${target} PUBLIC ${KAVORU_SRC_DIR})
  foreach(below ${L_BELOW})
    target_link_libraries(${target} PUBLIC kavoru_${below})
  endforeach()

  # Every folder this layer may include: its own and, transitively, those below it.
  set(allowed ${folder})
  foreach(below ${L_BELOW})
    get_property(below_allowed GLOBAL PROPERTY KAVORU_LAYER_ALLOWED_${below})
    list(APPEND allowed ${below_allowed})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY KAVORU_LAYER_ALLOWED_${folder} ${allowed})

  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/layer_check)
  string(REPLACE ";" "," folders_arg "${KAVORU_LAYERS}")
  list(REMOVE_ITEM allowed ${folder})
  set(room_allowed ${allowed})
  set(stamps "")
  foreach(room ${rooms})
    if(room STREQUAL ".")
      set(name ${folder})
    else()
      set(name ${folder}/${room})
    endif()
    list(APPEND room_allowed ${name})
    string(REPLACE "/" "_" stamp_name "${name}")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layer_check/${stamp_name}.stamp)
    string(REPLACE ";" "," allowed_arg "${room_allowed}")
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DLAYER=${name} -DSRC=${KAVORU_SRC_DIR} -DALLOWED=${allowed_arg}
              -DFOLDERS=${folders_arg} -DSTAMP=${stamp} "-DSOURCES=${room_sources_${room}}"
              -P ${KAVORU_LAYER_CHECK}
      DEPENDS ${room_sources_${room}} ${KAVORU_LAYER_CHECK}
      COMMENT "Checking the includes of src/${name}"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(${target}_includes DEPENDS ${stamps})
  add_dependencies(${target} ${target}_includes)

  # moc must see headers added after the first configure: Ninja does not rerun AUTOMOC when
  # only the source list changes, so a changed list drops the autogen stamp.
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  set(old "")
  if(EXISTS ${list_file})
    file(READ ${list_file} old)
  endif()
  if(NOT old STREQUAL "${sources}")
    file(WRITE ${list_file} "${sources}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
  endif()
endfunction()
