# The hardening flags Debian builds its packages with, from dpkg-buildflags
# with hardening=+all: fortified functions (_FORTIFY_SOURCE), the stack
# protector, format checks, relocations read-only and bound at start (relro,
# now). The Debian package is made from a build (cpack), so lintian finds none
# of them missing. Only the flags themselves are taken, not the optimisation
# and debug flags of the build type. _FORTIFY_SOURCE needs optimisation and
# does not go with the sanitizers, so the sanitizer and Debug builds go
# without it; the fuzz targets (clang, libFuzzer) take none.
option(ORNAVEL_HARDENING "Compile and link with the hardening flags of dpkg-buildflags" ON)
find_program(ORNAVEL_DPKG_BUILDFLAGS dpkg-buildflags)
if(ORNAVEL_HARDENING AND ORNAVEL_DPKG_BUILDFLAGS AND NOT ORNAVEL_FUZZ)
  set(ORNAVEL_HARDENING_FLAGS "")
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${ORNAVEL_DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^(-g[0-9]*|-O[0-9sgz]?|-ffile-prefix-map=.*)$")
    if(ORNAVEL_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
      list(FILTER flags EXCLUDE REGEX "^-D_FORTIFY_SOURCE")
    endif()
    if(kind STREQUAL LDFLAGS)
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
    list(APPEND ORNAVEL_HARDENING_FLAGS ${flags})
  endforeach()
  message(STATUS "Hardening flags (dpkg-buildflags): ${ORNAVEL_HARDENING_FLAGS}")
endif()
