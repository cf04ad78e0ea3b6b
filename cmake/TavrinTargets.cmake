# Sources are collected per folder so that adding a file needs no edit here.
function(tavrin_glob_sources out)
  set(_all)
  foreach(_dir IN LISTS ARGN)
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS "${_dir}/*.cpp")
    list(APPEND _all ${_found})
  endforeach()
  set(${out} ${_all} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per test folder; each TEST becomes a CTest case.
# Sources listed after EXCLUDE stay out (they build an executable of their own).
function(tavrin_add_gtest name dir)
  cmake_parse_arguments(PARSE_ARGV 2 _arg "" "" "EXCLUDE")
  tavrin_glob_sources(_sources "${dir}")
  if(_arg_EXCLUDE)
    list(REMOVE_ITEM _sources ${_arg_EXCLUDE})
  endif()
  tavrin_add_gtest_sources(${name} "${_sources}" ${_arg_UNPARSED_ARGUMENTS})
endfunction()

# A GoogleTest executable from the given sources, linked to the libraries after them.
function(tavrin_add_gtest_sources name sources)
  set(_sources ${sources})
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARGN} tavrin_test_support GTest::gtest GTest::gtest_main)
  tavrin_precompile_shared(tests ${name} <gtest/gtest.h>)
  # Idle OpenMP threads sleep instead of spinning: on a shared, loaded machine
  # spinning teams make each small parallel region cost milliseconds.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "OMP_WAIT_POLICY=passive")
endfunction()

# Heavy headers that almost every unit includes are parsed once per target.
# Set TAVRIN_PCH=OFF to compare build times or to chase an include fault.
option(TAVRIN_PCH "Precompile the common heavy headers per target" ON)
set(TAVRIN_COMMON_HEADERS
  <algorithm> <complex> <cstddef> <cstdint> <functional> <map> <memory>
  <stdexcept> <string> <unordered_map> <utility> <vector> <Eigen/Dense>)
function(tavrin_precompile target)
  if(TAVRIN_PCH)
    target_precompile_headers(${target} PRIVATE ${TAVRIN_COMMON_HEADERS} ${ARGN})
  endif()
endfunction()

# Uses the precompiled headers of `from`, whose compile options `target` shares.
function(tavrin_reuse_precompiled target from)
  if(TAVRIN_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# The executables of one group (the tests, the benchmarks) share the
# precompiled headers that the group's first executable makes, rather than each
# parsing the same headers into a header of its own. A later one must have the
# first one's compile definitions and options (a library's -fPIC header, or a
# shared library's own <target>_EXPORTS definition, would not serve it); it may
# add definitions that the headers do not read. The compiler says so
# (-Winvalid-pch) where a header cannot be used.
function(tavrin_precompile_shared group target)
  get_property(_first GLOBAL PROPERTY TAVRIN_PCH_${group})
  if(_first)
    tavrin_reuse_precompiled(${target} ${_first})
  else()
    tavrin_precompile(${target} ${ARGN})
    set_property(GLOBAL PROPERTY TAVRIN_PCH_${group} ${target})
  endif()
endfunction()
