# How the build declares its parts: one call per library, one per module, one per test
# executable.
#
# korvant_library(NAME [CORE] SOURCES files... [LINKS targets...]
#                 [PRIVATE_LINKS targets...] [DEFINITIONS defs...])
#   A library from the folder it is declared in. The headers among its SOURCES are its
#   public headers: they, and only they, are included by their path below src/
#   ("playlists/playlist.h"), by the library itself and by whatever links it. A part
#   that includes a header of a library it does not link fails to build, so every
#   dependency is written down where it is taken. LINKS are public (their headers are
#   part of this library's interface), PRIVATE_LINKS are not.
#   A library is static unless it is CORE: code that both the program and its modules run
#   (the common helpers, the playlist reader, the interfaces the modules implement). A CORE
#   library is compiled into the one shared library libkorvant_core.so beside the program,
#   so that the program and every module use the same copy of it (one MediaPlayer
#   meta-object, one set of helpers); linking NAME links that shared library. Only code
#   that brings no heavy library (no GStreamer, Qt Network or WebEngine) may be CORE: the
#   program maps libkorvant_core.so at start-up.
#
# korvant_module(NAME SOURCES files... LINKS targets...)
#   The module korvant_NAME.so: code with heavy libraries that the program loads only when
#   a feature first needs it (common/module_library.h), built beside the program and
#   installed beside it. This call is the one place a module is declared: the program's
#   build, its install rules and the install test all take the list of modules from it.
#   SOURCES hold the module's boundary header (its Module description) and the source
#   that defines its one export, korvant_module_create. Everything else the module links
#   stays private to it, except libkorvant_core.so, which it shares with the program.
#
# korvant_test(NAME SOURCES files... [LINKS targets...] [DEFINITIONS defs...]
#              [PROPERTIES ctest properties...])
#   A GoogleTest executable with the shared test entry point and fakes, whose tests are
#   discovered when they run (so that building needs no display). Building it builds every
#   module, which some tests load from the program's folder.

# Where the program, its modules and libkorvant_core.so go, under the install prefix
# (cmake/KorvantInstall.cmake installs the rest).
set(KORVANT_INSTALL_APPDIR "opt/korvant-lite" CACHE STRING
    "Folder, under the install prefix, of the program, its modules and its data folder")
# An install checks the folders it writes to before it writes anything: this rule comes
# before every other, the ones in src/ included.
install(CODE "
  set(KORVANT_INSTALL_APPDIR \"${KORVANT_INSTALL_APPDIR}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_folders.cmake\")
")
# A module's file is this prefix, its name and the platform's module suffix; the loader
# (common/module_library.cpp) is told the same through KORVANT_MODULE_FILE.
set(KORVANT_MODULE_PREFIX "korvant_")
set(KORVANT_MODULE_FILE "${KORVANT_MODULE_PREFIX}%1${CMAKE_SHARED_MODULE_SUFFIX}")

# Every module, built whenever the program or a test is.
add_custom_target(korvant_modules)

# The public headers of a library, each linked under its path below src/ into a folder of
# the library's own; sets ${out} to that folder.
function(korvant_header_folder name sources out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(source ${sources})
    if(source MATCHES "\\.h$")
      get_filename_component(header ${source} ABSOLUTE)
      get_filename_component(header_name ${source} NAME)
      file(CREATE_LINK ${header} ${root}/${folder}/${header_name} SYMBOLIC)
    endif()
  endforeach()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# libkorvant_core.so: made by the first CORE library, filled by every one.
function(korvant_core_target)
  if(TARGET korvant_core)
    return()
  endif()
  add_library(korvant_core SHARED)
  # Every symbol resolved when it is linked, never first at a module's load.
  target_link_options(korvant_core PRIVATE "LINKER:--no-undefined")
  set_target_properties(korvant_core PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS korvant_core LIBRARY DESTINATION ${KORVANT_INSTALL_APPDIR})
endfunction()

function(korvant_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "CORE" "" "SOURCES;LINKS;PRIVATE_LINKS;DEFINITIONS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvant_library(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  korvant_header_folder(${name} "${arg_SOURCES}" root)

  if(NOT arg_CORE)
    add_library(${name} STATIC ${arg_SOURCES})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${arg_LINKS} PRIVATE ${arg_PRIVATE_LINKS}
                                                              korvant_warnings)
    if(arg_DEFINITIONS)
      target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
    endif()
    return()
  endif()

  # A CORE library: its objects go into libkorvant_core.so; NAME stands for that library
  # with this one's headers. The objects see other CORE libraries' headers through their
  # object libraries, so that the shared library never links itself.
  korvant_core_target()
  set(objects ${name}_objects)
  add_library(${objects} OBJECT ${arg_SOURCES})
  set_target_properties(${objects} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${objects} PUBLIC ${root})
  set(object_links)
  foreach(link ${arg_LINKS})
    if(TARGET ${link}_objects)
      list(APPEND object_links ${link}_objects)
    else()
      list(APPEND object_links ${link})
    endif()
  endforeach()
  target_link_libraries(${objects} PUBLIC ${object_links} PRIVATE ${arg_PRIVATE_LINKS}
                                                                  korvant_warnings)
  if(arg_DEFINITIONS)
    target_compile_definitions(${objects} PRIVATE ${arg_DEFINITIONS})
  endif()
  target_link_libraries(korvant_core PRIVATE ${objects})

  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${root})
  target_link_libraries(${name} INTERFACE korvant_core ${arg_LINKS})
endfunction()

function(korvant_module name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvant_module(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(target ${KORVANT_MODULE_PREFIX}${name})
  add_library(${target} MODULE ${arg_SOURCES})
  korvant_header_folder(${target} "${arg_SOURCES}" root)
  target_include_directories(${target} PRIVATE ${root})
  target_link_libraries(${target} PRIVATE ${arg_LINKS} korvant_warnings)
  # Only korvant_module_create is exported; the static libraries inside stay private to
  # the module. It finds libkorvant_core.so beside itself, where it is installed.
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:--no-undefined")
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
    PREFIX ""
    SUFFIX ${CMAKE_SHARED_MODULE_SUFFIX}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${KORVANT_INSTALL_APPDIR})
  add_dependencies(korvant_modules ${target})
  set_property(GLOBAL APPEND PROPERTY KORVANT_MODULES ${name})
endfunction()

function(korvant_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LINKS;DEFINITIONS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "korvant_test(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} korvant_test_main korvant_warnings)
  add_dependencies(${name} korvant_modules)
  if(arg_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
  endif()
  if(arg_PROPERTIES)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${arg_PROPERTIES})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
  endif()
endfunction()
