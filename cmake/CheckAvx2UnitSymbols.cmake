# Fails unless every weak code symbol that the AVX2 unit defines is its own.
#
# The unit is built with -mavx2 -mfma. A weak symbol it defines for a shared
# template or inline function (a library sort, an Eigen product, a header
# helper that was not inlined) could be the copy the linker keeps for every
# unit, and would then run AVX instructions on the portable routes too, dying
# with SIGILL where the processor lacks them. Its own code names AVX2.
#
# Run as: cmake -DNM=<nm> -DOBJECTS=<object files of the library> -P CheckAvx2UnitSymbols.cmake
foreach(object IN LISTS OBJECTS)
  if(object MATCHES "QStateCPUAvx2\\.cpp\\.o(bj)?$")
    set(unit "${object}")
  endif()
endforeach()
if(NOT unit)
  message(FATAL_ERROR "no object of QStateCPUAvx2.cpp among the library's objects")
endif()

execute_process(COMMAND "${NM}" -C --defined-only "${unit}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${unit}")
endif()
string(REPLACE ";" "," symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
set(foreign "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [Ww] (.*)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "[Aa]vx2")
      string(APPEND foreign "\n  ${name}")
    endif()
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "the AVX2 unit defines shared code other units may link in its place:${foreign}")
endif()
