# The clinic server: PostgreSQL's client library (required) and QtKeychain for the server
# password (optional: without it the password is asked for in every session).
#   kavoru_link_server(<target>) links both to the target that holds src/data.
find_package(PostgreSQL REQUIRED)
# libpq's own TLS library: the server's certificate is read from its connection to be compared
# with the one trusted before.
find_package(OpenSSL REQUIRED COMPONENTS SSL Crypto)
find_package(Qt6Keychain QUIET)
if(Qt6Keychain_FOUND)
  message(STATUS "Server passwords are kept in the system's credential store (QtKeychain)")
else()
  message(STATUS "QtKeychain not found (qtkeychain-qt6-dev): server passwords are asked for in every session")
endif()

function(kavoru_link_server target)
  target_link_libraries(${target} PUBLIC PostgreSQL::PostgreSQL OpenSSL::SSL)
  if(WIN32)
    # WSAPoll, for the connection's own wait on its socket.
    target_link_libraries(${target} PUBLIC ws2_32)
    # windows.h (through winsock2.h) would bring wincrypt.h, whose X509_NAME and kin break
    # OpenSSL's headers in a file compiled after it (the unity build puts them together).
    target_compile_definitions(${target} PRIVATE NOCRYPT)
  endif()
  if(Qt6Keychain_FOUND)
    # Debian's package names its target qt6keychain; newer releases Qt6Keychain::Qt6Keychain.
    if(TARGET Qt6Keychain::Qt6Keychain)
      target_link_libraries(${target} PRIVATE Qt6Keychain::Qt6Keychain)
    else()
      target_link_libraries(${target} PRIVATE qt6keychain)
    endif()
    target_compile_definitions(${target} PRIVATE KAVORU_HAVE_KEYCHAIN)
  endif()
endfunction()
