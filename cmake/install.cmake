# Installation layout and the Debian package.
#
#   cmake --install build                          # under the configured prefix
#   cd build && cpack -G DEB                       # ornavel_<version>-<revision>_<arch>.deb
#
# The program, its manual page and its desktop entry name the installed table
# by its full path, so the prefix is chosen when the build is configured
# (CMAKE_INSTALL_PREFIX, /usr by default, the prefix of the Debian package) and
# the package installs under that same prefix.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix, also where the program looks for its table" FORCE)
endif()
include(GNUInstallDirs)

set(ORNAVEL_TABLE_DIR ${CMAKE_INSTALL_FULL_DATADIR}/ornavel)
set(ORNAVEL_SHIPPED_TABLE ${ORNAVEL_TABLE_DIR}/elements.csv)
set(ORNAVEL_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
# The program names its table when there is none where it looks: the installed
# program the installed table, the program in the build tree (which the tests
# and scripts/run use) the source tree's, since nothing is installed yet.
# The same for the EGL stand-in the window loads on Wayland.
set(ORNAVEL_MODULE_DIR ${CMAKE_INSTALL_FULL_LIBDIR}/ornavel)
foreach(variant source installed)
  if(variant STREQUAL source)
    set(ORNAVEL_NAMED_TABLE ${PROJECT_SOURCE_DIR}/data/elements.csv)
    set(ORNAVEL_EGL_STAND_IN ${PROJECT_BINARY_DIR}/lib/egl-stand-in.so)
  else()
    set(ORNAVEL_NAMED_TABLE ${ORNAVEL_SHIPPED_TABLE})
    set(ORNAVEL_EGL_STAND_IN ${ORNAVEL_MODULE_DIR}/egl-stand-in.so)
  endif()
  foreach(name ORNAVEL_NAMED_TABLE ORNAVEL_EGL_STAND_IN)
    string(REPLACE "\\" "\\\\" ${name} "${${name}}")
    string(REPLACE "\"" "\\\"" ${name} "${${name}}")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/shipped_table.cpp.in
                 ${PROJECT_BINARY_DIR}/generated/shipped_table_${variant}.cpp @ONLY)
  add_library(ornavel_shipped_table_${variant} STATIC ${PROJECT_BINARY_DIR}/generated/shipped_table_${variant}.cpp)
  target_link_libraries(ornavel_shipped_table_${variant} PRIVATE ornavel_program)
  ornavel_warnings(ornavel_shipped_table_${variant})
endforeach()

install(TARGETS ornavel_installed RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ornavel_egl_stand_in LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/ornavel)
# Without the compilers' names and versions, as Debian's own packages strip them.
if(CMAKE_OBJCOPY)
  add_custom_command(TARGET ornavel_installed POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:ornavel_installed>
                     VERBATIM)
  add_custom_command(TARGET ornavel_egl_stand_in POST_BUILD
                     COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment $<TARGET_FILE:ornavel_egl_stand_in>
                     VERBATIM)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/elements.csv
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ornavel)

# --- Documents ------------------------------------------------------------------
# The README links to docs/...; the installed copy sits beside those files, so
# its links lose the folder.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/README.md
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/README.md
          -DTARGET=${PROJECT_BINARY_DIR}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/installed_readme.cmake
  COMMENT "Writing the README for the installed documents"
  VERBATIM)
add_custom_target(ornavel_readme ALL DEPENDS ${PROJECT_BINARY_DIR}/README.md)
# Every document and picture in docs/, so that each link of the README leads somewhere.
file(GLOB ORNAVEL_DOCS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${PROJECT_BINARY_DIR}/README.md ${ORNAVEL_DOCS} ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The table guide's examples, each with its exact bytes.
file(GLOB ORNAVEL_EXAMPLES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/examples/*.csv)
install(FILES ${ORNAVEL_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# --- Desktop entry and icon -------------------------------------------------------
configure_file(${PROJECT_SOURCE_DIR}/packaging/ornavel.desktop.in
               ${PROJECT_BINARY_DIR}/ornavel.desktop @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ornavel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The scalable icon and the PNGs made from it (tools/make_icons.sh).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/ornavel.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/icons/ornavel-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ornavel.png)
endforeach()

# --- Software centres (AppStream) -------------------------------------------------
# The project has no web address of its own yet; like the maintainer's address
# below, these are to be given when the package is handed out.
set(ORNAVEL_WEB "https://ornavel.example.org" CACHE STRING
    "The project's web address: the AppStream home page, and where docs/chart.png is as its screenshot")
set(ORNAVEL_APPSTREAM_ID "org.example.ornavel" CACHE STRING
    "The AppStream component id: the reverse of the project's domain, then ornavel")
configure_file(${PROJECT_SOURCE_DIR}/packaging/ornavel.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${ORNAVEL_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${ORNAVEL_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# --- Debian package -----------------------------------------------------------
set(ORNAVEL_MAINTAINER "The Ornavel authors <ornavel@example.org>" CACHE STRING
    "Maintainer of the Debian package: a name and a mail address")
set(ORNAVEL_DEBIAN_REVISION 1 CACHE STRING "Debian revision of the package")
set(ORNAVEL_DEBIAN_VERSION ${PROJECT_VERSION}-${ORNAVEL_DEBIAN_REVISION})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ornavel)

# Manual page and changelog ship compressed on Debian; -n keeps the name and
# time out of the archive so the same text always gives the same bytes. The
# page's version comes from the project's.
set(ORNAVEL_RELEASE ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(ORNAVEL_MANPAGE ${PROJECT_BINARY_DIR}/ornavel.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/ornavel.1.in ${ORNAVEL_MANPAGE} @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog.Debian @ONLY)
find_program(ORNAVEL_GZIP gzip)
if(ORNAVEL_GZIP)
  foreach(pair "ornavel.1.gz|${ORNAVEL_MANPAGE}" "changelog.Debian.gz|${PROJECT_BINARY_DIR}/changelog.Debian")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 output)
    list(GET pair 1 input)
    add_custom_command(
      OUTPUT ${PROJECT_BINARY_DIR}/${output}
      COMMAND ${ORNAVEL_GZIP} -9 -n -c ${input} > ${PROJECT_BINARY_DIR}/${output}
      DEPENDS ${input}
      COMMENT "Compressing ${output}"
      VERBATIM)
  endforeach()
  add_custom_target(ornavel_compressed_docs ALL
    DEPENDS ${PROJECT_BINARY_DIR}/ornavel.1.gz ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
  install(FILES ${PROJECT_BINARY_DIR}/ornavel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${ORNAVEL_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.Debian DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ornavel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ORNAVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chart of nuclides, one grey pixel per half-life")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
# Its work files and the package go to the build directory, wherever cpack is
# started (cpack -B chooses another).
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORNAVEL_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORNAVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary before it and indents it for Debian.
set(CPACK_PACKAGE_DESCRIPTION
"Ornavel reads a table of nuclides, elements.csv, from the current directory,
turns every half-life into a grey level on a logarithmic scale and plots one
pixel per nuclide on a 320x200, 256-colour screen in a window, then waits for
ENTER. The table that comes with the package, the ground states of the
NUBASE2020 evaluation, is in ${ORNAVEL_TABLE_DIR}.")
# The libraries the binary links (SDL2, cairo and the C++ runtime) decide the
# dependencies; dpkg-shlibdeps (from dpkg-dev) works them out. The explorer's
# text asks fontconfig for DejaVu Sans, which no library brings.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")

include(CPack)
