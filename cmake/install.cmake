# Installation layout and the Debian package.
#
#   cmake --install build --prefix /usr/local      # bin/, share/ornavel/, share/doc/, share/man/
#   cpack --config build/CPackConfig.cmake -G DEB  # ornavel_<version>_<arch>.deb, installs under /usr
include(GNUInstallDirs)

install(TARGETS ornavel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/data/elements.csv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ornavel)
install(FILES ${PROJECT_SOURCE_DIR}/docs/table-format.md ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ornavel)

# Manual pages ship compressed on Debian; -n keeps the name and time out of the
# archive so the same page always gives the same bytes.
# The page's version comes from the project's.
set(ORNAVEL_RELEASE ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(ORNAVEL_MANPAGE ${PROJECT_BINARY_DIR}/ornavel.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/ornavel.1.in ${ORNAVEL_MANPAGE} @ONLY)
find_program(ORNAVEL_GZIP gzip)
if(ORNAVEL_GZIP)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/ornavel.1.gz
    COMMAND ${ORNAVEL_GZIP} -9 -n -c ${ORNAVEL_MANPAGE} > ${PROJECT_BINARY_DIR}/ornavel.1.gz
    DEPENDS ${ORNAVEL_MANPAGE}
    COMMENT "Compressing the manual page"
    VERBATIM)
  add_custom_target(ornavel_manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/ornavel.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/ornavel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${ORNAVEL_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# --- Debian package -----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ornavel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Ornavel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chart of nuclides, one grey pixel per half-life")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Ornavel authors")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary before it and indents it for Debian.
set(CPACK_PACKAGE_DESCRIPTION
"Ornavel reads a table of nuclides, elements.csv, from the current directory,
turns every half-life into a grey level on a logarithmic scale and plots one
pixel per nuclide on a 320x200, 256-colour screen in a window, then waits for
ENTER. The table that comes with the package is in /usr/share/ornavel.")
# The libraries the binary links (SDL2 and the C++ runtime) decide the
# dependencies; dpkg-shlibdeps (from dpkg-dev) works them out.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
