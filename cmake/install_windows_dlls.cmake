# Install-time step of a cross-built Windows program (see packaging.cmake): copies the DLLs
# that Kavoru.exe, the DLLs beside it and the Qt plugins below it load, found with the cross
# objdump in KAVORU_DLL_DIRS, into the program's folder. Set by the caller: KAVORU_OBJDUMP,
# KAVORU_DLL_DIRS, KAVORU_BIN_DIR (relative to CMAKE_INSTALL_PREFIX).
#
# The search for dependencies folds DLL names to lower case ("qt6core.dll") and then looks for
# them case-sensitively, which finds no Qt6Core.dll on Linux: a name it leaves unresolved is
# looked up again without regard to case, and the search runs again over what that found.
cmake_policy(PUSH)
cmake_policy(SET CMP0057 NEW)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${KAVORU_OBJDUMP}")
set(bin "${CMAKE_INSTALL_PREFIX}/${KAVORU_BIN_DIR}")

foreach(dir IN LISTS KAVORU_DLL_DIRS)
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll IN LISTS dlls)
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    if(NOT DEFINED "kavoru_dll_${key}")
      set("kavoru_dll_${key}" "${dll}")
    endif()
  endforeach()
endforeach()

file(GLOB plugins "${bin}/*/*.dll")
file(GLOB beside "${bin}/*.dll")
set(extra "")
foreach(round RANGE 1 8)
  file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${bin}/Kavoru.exe"
    LIBRARIES ${beside} ${extra}
    MODULES ${plugins}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    DIRECTORIES ${KAVORU_DLL_DIRS})
  set(more "")
  set(system "")
  foreach(name IN LISTS unresolved)
    string(TOLOWER "${name}" key)
    if(DEFINED "kavoru_dll_${key}")
      if(NOT "${kavoru_dll_${key}}" IN_LIST extra)
        list(APPEND more "${kavoru_dll_${key}}")
      endif()
    else()
      list(APPEND system "${name}")
    endif()
  endforeach()
  if(NOT more)
    break()
  endif()
  list(APPEND extra ${more})
endforeach()

foreach(dll IN LISTS resolved extra)
  file(INSTALL "${dll}" DESTINATION "${bin}")
endforeach()
# Windows' own DLLs (KERNEL32, USER32, ...) are not on this side: the system has them.
message(STATUS "From Windows itself: ${system}")
file(WRITE "${bin}/qt.conf" "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
cmake_policy(POP)
