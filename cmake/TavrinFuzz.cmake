# The fuzz framework: one libFuzzer target per reader of outside input.
#
# A target lives in tests/fuzz/<Target>/: <Target>Fuzz.cpp defines the entry
# function LLVMFuzzerTestOneInput, and corpus/ holds the committed seed inputs.
# tavrin_add_fuzz_target(<Target> LIBRARIES <libs...>) then
#  - always builds fuzz_replay_<Target>: the entry with the small main of
#    tavrin_fuzz_replay_main (tests/fuzz/ReplayMain.cpp, compiled once) that feeds
#    it every corpus file, registered as the CTest fuzz.<Target>, so every build
#    replays the corpus through the same entry;
#  - builds fuzz_<Target>, the libFuzzer binary, when the compiler is clang
#    with libFuzzer. scripts/fuzz.sh builds and runs these in their own build
#    directory, under AddressSanitizer and UBSan, with every library compiled
#    for coverage (TAVRIN_FUZZ_COVERAGE).

option(TAVRIN_FUZZ "Build the libFuzzer binaries when the compiler has libFuzzer" ON)
option(TAVRIN_FUZZ_COVERAGE "Compile everything with libFuzzer's coverage instrumentation" OFF)

set(TAVRIN_HAS_LIBFUZZER OFF)
if(TAVRIN_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }
  ]] TAVRIN_LIBFUZZER_LINKS)
  unset(CMAKE_REQUIRED_FLAGS)
  set(TAVRIN_HAS_LIBFUZZER ${TAVRIN_LIBFUZZER_LINKS})
endif()

if(TAVRIN_FUZZ_COVERAGE)
  if(NOT TAVRIN_HAS_LIBFUZZER)
    message(FATAL_ERROR "TAVRIN_FUZZ_COVERAGE needs clang with libFuzzer")
  endif()
  # C++ only: the CUDA unit's host compiler may be gcc, which has no libFuzzer.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fsanitize=fuzzer-no-link>)
endif()

function(tavrin_add_fuzz_target name)
  cmake_parse_arguments(FUZZ "" "" "LIBRARIES" ${ARGN})
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}/${name}")
  set(entry "${dir}/${name}Fuzz.cpp")

  add_executable(fuzz_replay_${name} "${entry}")
  target_link_libraries(fuzz_replay_${name} PRIVATE tavrin_fuzz_replay_main ${FUZZ_LIBRARIES})
  add_test(NAME fuzz.${name} COMMAND fuzz_replay_${name} "${dir}/corpus")
  set_tests_properties(fuzz.${name} PROPERTIES TIMEOUT 120)

  if(TAVRIN_HAS_LIBFUZZER)
    add_executable(fuzz_${name} "${entry}")
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${FUZZ_LIBRARIES})
    set_property(GLOBAL APPEND PROPERTY TAVRIN_FUZZ_TARGETS fuzz_${name})
  endif()
endfunction()
