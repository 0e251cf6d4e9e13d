# Installing and packaging the program.
#
# `cmake --install` puts Kavoru in bin/. On Windows the executable carries its icon and
# version resource, the install step runs windeployqt (Qt's libraries, plugins and Qt's own
# translations; a cross-build gathers the same itself) and copies the SQLite, OpenSSL and
# libpq libraries beside it, and CPack makes a 64-bit NSIS installer and a portable ZIP of the
# same folder:
#
#   cmake --build build --target package
#
# Fonts, translations and icons are compiled into the executable as resources; nothing else
# has to lie next to it.

include(GNUInstallDirs)

if(NOT WIN32)
  install(TARGETS kavoru RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  set(KAVORU_ICON ${PROJECT_SOURCE_DIR}/assets/icon/kavoru.ico)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/kavoru.rc.in ${PROJECT_BINARY_DIR}/kavoru.rc @ONLY)
  target_sources(kavoru PRIVATE ${PROJECT_BINARY_DIR}/kavoru.rc)

  # Qt's bin folder (windeployqt lies beside qmake there; a cross-build has none).
  get_target_property(KAVORU_QMAKE Qt6::qmake IMPORTED_LOCATION)
  get_filename_component(KAVORU_QT_BIN "${KAVORU_QMAKE}" DIRECTORY)
  get_target_property(KAVORU_QT_CORE Qt6::Core IMPORTED_LOCATION_RELEASE)
  if(NOT KAVORU_QT_CORE)
    get_target_property(KAVORU_QT_CORE Qt6::Core IMPORTED_LOCATION)
  endif()
  get_filename_component(KAVORU_QT_DLL_DIR "${KAVORU_QT_CORE}" DIRECTORY)

  # sqlite3 and libcrypto DLLs from vcpkg's or MSYS2's bin folder (beside their lib folder).
  set(KAVORU_DLL_DIRS "${KAVORU_QT_BIN}" "${KAVORU_QT_DLL_DIR}")
  # libpq, for a clinic on a server, from the same kind of folder.
  foreach(library ${SQLite3_LIBRARY} ${OPENSSL_CRYPTO_LIBRARY} ${PostgreSQL_LIBRARIES})
    get_filename_component(folder "${library}" DIRECTORY)
    list(APPEND KAVORU_DLL_DIRS "${folder}/../bin" "${folder}")
  endforeach()
  # QtKeychain's DLL is named like Qt's own, which windeployqt does not know: it is installed
  # by its target (the real one: install() refuses an alias).
  foreach(keychain Qt6Keychain::Qt6Keychain qt6keychain)
    if(TARGET ${keychain})
      get_target_property(KAVORU_KEYCHAIN_TARGET ${keychain} ALIASED_TARGET)
      if(NOT KAVORU_KEYCHAIN_TARGET)
        set(KAVORU_KEYCHAIN_TARGET ${keychain})
      endif()
      install(IMPORTED_RUNTIME_ARTIFACTS ${KAVORU_KEYCHAIN_TARGET} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      break()
    endif()
  endforeach()

  if(NOT CMAKE_CROSSCOMPILING)
    find_program(WINDEPLOYQT_EXECUTABLE windeployqt HINTS "${KAVORU_QT_BIN}" REQUIRED)
    install(TARGETS kavoru
      RUNTIME_DEPENDENCIES
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-" "^Qt6" "^qt6"
        POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll$"
        DIRECTORIES ${KAVORU_DLL_DIRS}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(CODE "
      message(STATUS \"windeployqt: \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Kavoru.exe\")
      execute_process(
        COMMAND \"${WINDEPLOYQT_EXECUTABLE}\" --release --no-compiler-runtime
                --no-system-d3d-compiler --no-opengl-sw
                \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/Kavoru.exe\"
        RESULT_VARIABLE result)
      if(NOT result EQUAL 0)
        message(FATAL_ERROR \"windeployqt failed: \${result}\")
      endif()
    ")
  else()
    # Cross-built (MinGW-w64 on Linux): install(RUNTIME_DEPENDENCIES) is refused when
    # cross-compiling, and there is no windeployqt. The same search runs at install time with
    # the cross objdump, over the program and the Qt plugins it loads, in the folders of the
    # libraries and of the compiler's runtime (libstdc++, libgcc, winpthread); the plugins and
    # Qt's translations are copied as windeployqt would lay them out.
    install(TARGETS kavoru RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    get_filename_component(KAVORU_QT_PREFIX "${KAVORU_QT_DLL_DIR}" DIRECTORY)
    set(KAVORU_QT_PLUGINS "${KAVORU_QT_PREFIX}/plugins")
    set(KAVORU_PLUGIN_FOLDERS platforms styles imageformats iconengines printsupport)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
      OUTPUT_VARIABLE KAVORU_CXX_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(KAVORU_CXX_RUNTIME_DIR "${KAVORU_CXX_RUNTIME}" DIRECTORY)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
      OUTPUT_VARIABLE KAVORU_PTHREAD OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(KAVORU_PTHREAD_DIR "${KAVORU_PTHREAD}" DIRECTORY)
    list(APPEND KAVORU_DLL_DIRS "${KAVORU_CXX_RUNTIME_DIR}" "${KAVORU_PTHREAD_DIR}")
    foreach(folder ${KAVORU_PLUGIN_FOLDERS})
      if(IS_DIRECTORY "${KAVORU_QT_PLUGINS}/${folder}")
        install(DIRECTORY "${KAVORU_QT_PLUGINS}/${folder}" DESTINATION ${CMAKE_INSTALL_BINDIR}
          FILES_MATCHING PATTERN "*.dll" PATTERN "*d.dll" EXCLUDE)
      endif()
    endforeach()
    # Qt's own translations of its dialogs, from the host's Qt (the same release; .qm files
    # are the same on every platform).
    file(GLOB KAVORU_QT_QM "${QT_HOST_PATH}/share/qt6/translations/qtbase_*.qm")
    foreach(qm ${KAVORU_QT_QM})
      if(qm MATCHES "qtbase_(en|ps|fa)\\.qm$")
        install(FILES "${qm}" DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
      endif()
    endforeach()
    find_program(KAVORU_OBJDUMP NAMES ${CMAKE_CXX_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump REQUIRED)
    install(CODE "
      set(KAVORU_OBJDUMP \"${KAVORU_OBJDUMP}\")
      set(KAVORU_DLL_DIRS \"${KAVORU_DLL_DIRS}\")
      set(KAVORU_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
    ")
    install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_windows_dlls.cmake)
  endif()
  # The C++ runtime of the compiler (MSVC's redistributable DLLs, or MinGW's).
  set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(InstallRequiredSystemLibraries)

  set(CPACK_PACKAGE_NAME "Kavoru System")
  set(CPACK_PACKAGE_VENDOR "Kavoru")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Prescriptions, medicines and patients of a small clinic")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_FILE_NAME "KavoruSystem-${PROJECT_VERSION}-win64")
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "Kavoru System")
  set(CPACK_PACKAGE_EXECUTABLES "Kavoru" "Kavoru System")
  set(CPACK_GENERATOR NSIS ZIP)
  set(CPACK_NSIS_PACKAGE_NAME "Kavoru System")
  set(CPACK_NSIS_DISPLAY_NAME "Kavoru System ${PROJECT_VERSION}")
  set(CPACK_NSIS_MUI_ICON "${KAVORU_ICON}")
  set(CPACK_NSIS_MUI_UNIICON "${KAVORU_ICON}")
  set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\Kavoru.exe")
  set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
  # A 64-bit installer (CPack's default is a 32-bit one, which puts a 64-bit program under
  # "Program Files (x86)" and the 32-bit registry view) into "Program Files".
  set(CPACK_NSIS_DEFINES "Target amd64-unicode")
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
  set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$DESKTOP\\\\Kavoru System.lnk' '$INSTDIR\\\\${CMAKE_INSTALL_BINDIR}\\\\Kavoru.exe'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$DESKTOP\\\\Kavoru System.lnk'")
  include(CPack)
endif()
