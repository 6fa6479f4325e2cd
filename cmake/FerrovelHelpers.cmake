# Small helpers shared by every folder's CMakeLists.txt.

# Adds every direct subfolder of DIR that has a CMakeLists.txt, so areas can be added without editing a
# shared list. DIR itself is added first when it has one.
function(ferrovel_add_subdirectories dir)
  get_filename_component(abs ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  if(EXISTS ${abs}/CMakeLists.txt)
    add_subdirectory(${abs})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${abs}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# ferrovel_test(NAME name LABELS label... SOURCES file... [LIBS lib...] [ENVIRONMENT VAR=value...]
#               [RESOURCE_LOCK name] [QT_OFFSCREEN] [TIMEOUT seconds])
# One lock at most: gtest_discover_tests flattens a list of them, and all but the first would be lost.
# Tests of the shared test desktop (its one sound server, notification daemon, active window and the real
# binary) all take the lock "desktop".
set(FERROVEL_TEST_TIMEOUT_SCALE 1 CACHE STRING "Factor on every test's time limit (3 for sanitized builds)")

# One GoogleTest executable per area, each of its cases registered with ctest under the given labels.
function(ferrovel_test)
  cmake_parse_arguments(T "QT_OFFSCREEN" "NAME;TIMEOUT;RESOURCE_LOCK" "LABELS;SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env TZ=Europe/Berlin LC_ALL=C.UTF-8 ${T_ENVIRONMENT})
  if(T_QT_OFFSCREEN)
    list(APPEND env QT_QPA_PLATFORM=offscreen)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # A sanitized build runs every process several times slower, the shells and agents it starts included.
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${FERROVEL_TEST_TIMEOUT_SCALE}")
  # gtest_discover_tests flattens PROPERTIES into single words, so a list value (several variables) would
  # shift every pair after it. The environment therefore goes in front of the command through env(1).
  set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "/usr/bin/env;${env}")
  set(props LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT})
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# Globs the C++ sources below DIR (recursively), for folders whose every file belongs to one target.
function(ferrovel_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# With Ninja, CMake 3.25 re-runs AUTOMOC only when its moc executable or a file it already parsed changes
# (its depfile); AUTOGEN_TARGET_DEPENDS lands on an order-only edge and triggers nothing. So a QObject header
# that a glob picks up later never gets its moc file and the link fails. The globs re-run the configure step
# when a file comes or goes; this then removes the autogen step's output whenever the target's list of
# sources changed, and the next build runs AUTOMOC again.
function(ferrovel_automoc_follows_sources target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(bin ${target} BINARY_DIR)
  string(SHA256 digest "${sources}")
  set(record ${bin}/CMakeFiles/${target}_autogen_sources.sha256)
  set(previous "")
  if(EXISTS ${record})
    file(READ ${record} previous)
  endif()
  if(NOT previous STREQUAL digest)
    file(REMOVE ${bin}/${target}_autogen/timestamp)
    file(WRITE ${record} "${digest}")
  endif()
endfunction()
