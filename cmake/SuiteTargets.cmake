# One static library per folder, built from every source in it, and one test
# executable per folder built from <folder>/tests. Test names carry the folder's
# prefix ("storage.", "platform." ...) so that `ctest -R '^storage\.'` runs one folder.
#
# Unity builds: every library, test program, benchmark and program compiles its sources in
# batches of SUITE_UNITY_BATCH_SIZE files, each batch one translation unit
# (build/<folder>/CMakeFiles/<target>.dir/Unity/unity_<n>_cxx.cxx). The headers that
# most files include are then parsed once per batch instead of once per file, which
# is most of the build's time. The batches follow the files' alphabetical order, so a
# new file moves the boundaries of the batches after it: two files may meet in a batch
# later even if they never did before. The batch is kept moderate for that reason.
#
# Files of one batch share one translation unit, so their file-local names (anonymous
# namespaces, `static` functions and variables, `using namespace` at file level, local
# macros) must not clash. When two files clash, first rename the local helper of one of
# them (a name that says what it is for rarely clashes); where that is not wanted, keep
# the file out of the batches in its folder's CMakeLists.txt, before suite_library or
# suite_tests:
#     suite_not_in_unity(LoginForm.cpp tests/LoginFormTest.cpp)
# The file is then compiled on its own, as without unity builds. The error of a clash
# names the unity file; the files it includes say which sources met. Two headers that
# declare one name differently in one namespace are a fault in any build: rename one.
# Every source of a target in a single batch checks all pairs at once, whatever the
# batches become later (the sources as they stand pass it; syntax is enough, so a
# quick build without optimisation does):
#     cmake -S . -B build-check -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSUITE_UNITY_BATCH_SIZE=0
#     ninja -C build-check -k 0 $(ninja -C build-check -t targets all | grep -o '^[^:]*Unity/[^:]*\.o')
# -DSUITE_UNITY_BUILD=OFF compiles every file on its own (e.g. to check that each file
# includes what it uses).

option(SUITE_UNITY_BUILD "Compile the sources of each target in batches (unity build)" ON)
set(SUITE_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per unity batch")

# Keeps the named sources (relative to the calling folder) out of the unity batches.
function(suite_not_in_unity)
  foreach(file IN LISTS ARGN)
    set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${file}
      DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()

# Every target made after this point (libraries, test programs, benchmarks, programs).
set(CMAKE_UNITY_BUILD ${SUITE_UNITY_BUILD})
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${SUITE_UNITY_BATCH_SIZE})
# A test fixture in an anonymous namespace is the usual pattern; in a unity file the
# source is an included file, where g++ would warn about every test derived from it.
if(SUITE_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

# FOLDERS names subfolders whose sources belong to the library too: a layer's files
# grouped by concern, in folders without a library of their own.
function(suite_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;FOLDERS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_FOLDERS)
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
      message(FATAL_ERROR "suite_library(${name}): no folder ${folder}")
    endif()
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# EXCLUDE names files of tests/ that the folder builds once in a library of its own
# because other targets use them too (each object is compiled once).
function(suite_tests name prefix)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(file IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/tests/${file})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE ${name} ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    TEST_HELPER_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(${name}_tests TEST_PREFIX "${prefix}." DISCOVERY_TIMEOUT 60)
endfunction()

# A screenshot test on a desktop: the test program `target`, filtered by `filter`, on a
# 1366 x 768 X server (xvfb-run) with the window manager openbox, which frames the
# windows; the ctest name is qt.<name>.UnderXvfb. Nothing is added where xvfb-run,
# openbox or xprop is missing.
function(suite_desktop_test name target filter)
  find_program(XVFB_RUN xvfb-run)
  find_program(OPENBOX openbox)
  find_program(XPROP xprop)
  if(NOT TARGET ${target} OR NOT XVFB_RUN OR NOT OPENBOX OR NOT XPROP)
    return()
  endif()
  add_test(NAME qt.${name}.UnderXvfb
           COMMAND ${XVFB_RUN} -a -s "-screen 0 1366x768x24" ${PROJECT_SOURCE_DIR}/scripts/with-openbox
                   $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(qt.${name}.UnderXvfb PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=xcb")
endfunction()
