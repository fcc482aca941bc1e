# Sources a batch (VTX_BATCHED) does not take, each compiled on its own: the WebSocket and TLS
# sources, which alone take minutes and gigabytes to compile, and test files whose own helpers share
# a name with another file's of the same test program.
set(VTX_COMPILED_ALONE
  base/ws_client.cpp base/ws_server.cpp server/serve_websocket.cpp server/serve_connection.cpp
  core/brains/brain_bedrock_test.cpp core/brains/brain_groq_test.cpp
  core/screen/pc_test.cpp core/screen/phone_test.cpp core/screen/scan_test.cpp
  core/screen/web_tabs_test.cpp core/screen/web_test.cpp
  core/skills/find/find_test.cpp
  core/skills/web/docs_test.cpp core/skills/web/scrape_test.cpp core/skills/web/web_e2e_test.cpp
  core/watchers/watch_ui_test.cpp
  platform/linux/programs_linux_test.cpp
  server/module_test.cpp
  settings/kept_test.cpp settings/secret_store_test.cpp)

function(vtx_compile_alone)
  foreach(src IN LISTS ARGN)
    if(NOT IS_ABSOLUTE "${src}")
      set(src ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST VTX_COMPILED_ALONE)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# vtx_library(NAME SOURCES a.cpp b.cpp DEPS other libs)
# One static library per directory. Include paths are from the repository root: #include "base/text.h".
function(vtx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  vtx_compile_alone(${A_SOURCES})
  set_property(GLOBAL APPEND PROPERTY VTX_ALL_LIBRARIES ${name})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# vtx_test(NAME SOURCES a_test.cpp DEPS libs)
# A GoogleTest executable registered with ctest. Tests run with a fresh temporary working folder
# and VANTORIX_TEST=1 so no test reaches outside effects by accident.
function(vtx_test name)
  if(NOT VTX_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vtx_compile_alone(${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  vtx_link_program(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  # gcc's AddressSanitizer pads and registers every sanitizer check record as a global of its own,
  # which made each test object half as large again; the tests' own globals go unguarded, the program's
  # stay guarded.
  if(VTX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE --param=asan-globals=0)
  endif()
  # One ctest entry per test suite, not per test: each process spends most of a second loading and
  # relocating the sanitized program library before its first test, far more than most tests take.
  set(suites ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${name}> -D NAME=${name} -D OUT=${suites}
            -D WORKDIR=${CMAKE_CURRENT_BINARY_DIR} -D SOURCE_DIR=${CMAKE_SOURCE_DIR}
            -P ${CMAKE_SOURCE_DIR}/cmake/suite_tests.cmake
    BYPRODUCTS ${suites} VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  file(WRITE ${include_file}
    "if(EXISTS [==[${suites}]==])\n  include([==[${suites}]==])\nelse()\n"
    "  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# vtx_dir(NAME DEPS libs [TEST_DEPS libs] [SUBDIRS d1 d2])
# The usual shape of a directory: every .cpp that is not a *_test.cpp goes into the library
# NAME, every *_test.cpp into one test executable NAME_tests. Globbing keeps helpers that add
# files from editing the build.
function(vtx_dir name)
  cmake_parse_arguments(A "" "" "DEPS;TEST_DEPS;SUBDIRS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub IN LISTS A_SUBDIRS)
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB all CONFIGURE_DEPENDS ${globs})
  set(srcs)
  set(tests)
  foreach(f IN LISTS all)
    if(f MATCHES "_test\\.cpp$")
      list(APPEND tests ${f})
    elseif(f MATCHES "_main\\.cpp$")
      # program entries (*_main.cpp) belong to executables, not to the library
    else()
      list(APPEND srcs ${f})
    endif()
  endforeach()
  # The program links every subsystem under core/ (app/CMakeLists.txt reads this list).
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^core/")
    set_property(GLOBAL APPEND PROPERTY VTX_CORE_LIBRARIES ${name})
  endif()
  if(srcs)
    vtx_library(${name} SOURCES ${srcs} DEPS ${A_DEPS})
  else()
    # Headers only, or nothing yet: an interface library until the first source arrives.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
    if(A_DEPS)
      target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
  endif()
  if(tests)
    vtx_test(${name}_tests SOURCES ${tests} DEPS ${name} ${A_TEST_DEPS})
  endif()
endfunction()

# In the test build every project library goes once into one shared library, vtx_program, linked
# ahead of a test program's own libraries: the program's code is then resolved there and the static
# archives after it add nothing, so each test program carries only its tests. The packaged program
# and the run build stay static. (One shared library for all keeps each test program's load and
# link to one file; the libraries' graph has no cycle, which tests/layers checks.)
function(vtx_link_program target)
  if(VTX_SHARED_TESTS)
    target_link_libraries(${target} PRIVATE vtx_program)
  endif()
endfunction()

# Called once, after every directory is added.
function(vtx_make_program_library)
  if(NOT VTX_SHARED_TESTS)
    return()
  endif()
  get_property(libs GLOBAL PROPERTY VTX_ALL_LIBRARIES)
  list(REMOVE_DUPLICATES libs)
  add_library(vtx_program SHARED ${CMAKE_SOURCE_DIR}/cmake/program_library.cpp)
  set(whole)
  foreach(l IN LISTS libs)
    list(APPEND whole $<TARGET_FILE:${l}>)
  endforeach()
  # Raw flags rather than the WHOLE_ARCHIVE feature: the same archives also arrive plainly through
  # each other's dependencies, which CMake refuses to mix with a feature.
  target_link_libraries(vtx_program PRIVATE -Wl,--whole-archive ${whole} -Wl,--no-whole-archive ${libs})
  add_dependencies(vtx_program ${libs})
endfunction()

# Called once, after every directory is added: writes library_graph.txt in the build folder, one
# line per library of ours, "name<TAB>its folder<TAB>the libraries of ours it links", for the
# layer test (tests/layers) to check against cmake/layers.txt.
function(vtx_write_library_graph)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(libs)
  while(dirs)
    list(POP_FRONT dirs d)
    get_property(subs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subs})
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      if(type MATCHES "^(STATIC|INTERFACE)_LIBRARY$")
        list(APPEND libs ${t})
      endif()
    endforeach()
  endwhile()
  set(out "")
  foreach(t IN LISTS libs)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(deps ${t} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(deps ${t} LINK_LIBRARIES)
    endif()
    set(ours)
    foreach(dep IN LISTS deps)
      if(dep IN_LIST libs)
        list(APPEND ours ${dep})
      endif()
    endforeach()
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
    list(JOIN ours " " ours)
    string(APPEND out "${t}\t${rel}\t${ours}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/library_graph.txt "${out}")
endfunction()
