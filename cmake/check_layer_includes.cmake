# Fails when a file of LAYER includes a header of a project folder outside ALLOWED.
# Run by the build (cmake -P) with LAYER (a layer, or a room of one: "prescription/kit"),
# SRC (the src folder), ALLOWED and FOLDERS (comma-separated), SOURCES and STAMP, which it
# touches when every include is in place.
#
# Every form of include is read: quoted or angle-bracketed, from the src folder ("data/x.h",
# <data/x.h>) or relative to the including file ("../data/x.h", "x.h"). An include names a
# project folder when, seen from the src folder, it lies in one of FOLDERS; it is in place when
# its folder is an allowed one or lies inside one ("prescription" allows all its rooms,
# "prescription/designs" also "prescription/designs/one").
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" folders "${FOLDERS}")
set(wrong "")
foreach(file ${SOURCES})
  get_filename_component(here "${file}" DIRECTORY)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" name "${line}")
    # The header as a path inside src: relative to the including file when it is there (or
    # begins with a dot), from src otherwise.
    set(path "")
    if(name MATCHES "^\\.\\.?/" OR EXISTS "${here}/${name}")
      get_filename_component(absolute "${here}/${name}" ABSOLUTE)
      file(RELATIVE_PATH path "${SRC}" "${absolute}")
    else()
      set(path "${name}")
    endif()
    if(path MATCHES "^\\.\\./" OR NOT path MATCHES "/")
      continue()  # outside src, or a system header without a folder
    endif()
    string(REGEX REPLACE "/.*$" "" top "${path}")
    list(FIND folders "${top}" is_project)
    if(is_project EQUAL -1)
      continue()
    endif()
    get_filename_component(folder "${path}" DIRECTORY)
    set(in_place FALSE)
    foreach(room ${allowed})
      if(folder STREQUAL room OR folder MATCHES "^${room}/")
        set(in_place TRUE)
        break()
      endif()
    endforeach()
    if(NOT in_place)
      string(STRIP "${line}" line)
      string(APPEND wrong "\n  ${file}: ${line}")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN allowed ", " allowed_text)
  message(FATAL_ERROR "src/${LAYER} may include only ${allowed_text}; these includes run the wrong way:${wrong}")
endif()
file(TOUCH ${STAMP})
