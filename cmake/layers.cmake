# The folders of src/ are the program's layers, each one library. A library's
# include root holds a link to its own folder only, so a file can include the
# headers of its own folder and of the libraries it links, and nothing else:
# an include against the direction of the layers fails to build.

option(ORNAVEL_WERROR "Treat warnings as errors" OFF)

# The project's warning set, given to each of its own targets.
function(ornavel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ORNAVEL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# ornavel_layer(<target> FOLDER <folder under src/> [SOURCES <glob>...] [USES <target>...])
function(ornavel_layer target)
  cmake_parse_arguments(L "" "FOLDER" "SOURCES;USES" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${L_FOLDER} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${L_FOLDER} ${root}/${L_FOLDER} SYMBOLIC)
  if(NOT L_SOURCES)
    set(L_SOURCES *.cpp)
  endif()
  list(TRANSFORM L_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/src/${L_FOLDER}/)
  file(GLOB sources CONFIGURE_DEPENDS ${L_SOURCES})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_USES})
    ornavel_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${root})
    target_link_libraries(${target} INTERFACE ${L_USES})
  endif()
endfunction()
