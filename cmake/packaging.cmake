# Installing and packaging the program.
#
# `cmake --install` puts Kavoru in bin/. On Windows the executable carries its icon and
# version resource, the install step runs windeployqt (Qt's libraries, plugins and Qt's own
# translations) and copies the SQLite and OpenSSL libraries beside it, and CPack makes an NSIS
# installer and a portable ZIP of the same folder:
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

  # windeployqt lies beside qmake in Qt's bin folder.
  get_target_property(KAVORU_QMAKE Qt6::qmake IMPORTED_LOCATION)
  get_filename_component(KAVORU_QT_BIN "${KAVORU_QMAKE}" DIRECTORY)
  find_program(WINDEPLOYQT_EXECUTABLE windeployqt HINTS "${KAVORU_QT_BIN}" REQUIRED)

  # sqlite3 and libcrypto DLLs from vcpkg's or MSYS2's bin folder (beside their lib folder).
  set(KAVORU_DLL_DIRS "${KAVORU_QT_BIN}")
  # libpq, for a clinic on a server, from the same kind of folder.
  foreach(library ${SQLite3_LIBRARY} ${OPENSSL_CRYPTO_LIBRARY} ${PostgreSQL_LIBRARIES})
    get_filename_component(folder "${library}" DIRECTORY)
    list(APPEND KAVORU_DLL_DIRS "${folder}/../bin" "${folder}")
  endforeach()
  install(TARGETS kavoru
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    RUNTIME_DEPENDENCIES
      PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-" "^Qt6" "^qt6"
      POST_EXCLUDE_REGEXES ".*[Ss]ystem32/.*\\.dll$"
      DIRECTORIES ${KAVORU_DLL_DIRS})
  # QtKeychain's DLL is named like Qt's own, which the pattern above leaves to windeployqt
  # (which does not know it): it is installed by its target.
  foreach(keychain Qt6Keychain::Qt6Keychain qt6keychain)
    if(TARGET ${keychain})
      install(IMPORTED_RUNTIME_ARTIFACTS ${keychain} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      break()
    endif()
  endforeach()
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
  set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "CreateShortCut '$DESKTOP\\\\Kavoru System.lnk' '$INSTDIR\\\\${CMAKE_INSTALL_BINDIR}\\\\Kavoru.exe'")
  set(CPACK_NSIS_DELETE_ICONS_EXTRA "Delete '$DESKTOP\\\\Kavoru System.lnk'")
  include(CPack)
endif()
