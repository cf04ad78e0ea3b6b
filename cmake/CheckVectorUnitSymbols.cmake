# Fails unless every weak code symbol that a vector unit defines is its own.
#
# The unit is built for wider instructions than the rest (AVX2 and FMA, or
# AVX-512). A weak symbol it defines for a shared template or inline function
# (a library sort, an Eigen product, a header helper that was not inlined)
# could be the copy the linker keeps for every unit, and would then run those
# instructions on the other routes too, dying with SIGILL where the processor
# lacks them. Its own code names the instruction set.
#
# Run as: cmake -DNM=<nm> -DOBJECTS=<object files of the library> -DUNIT=<unit name, e.g. QStateCPUAvx2>
#               -DOWN=<the word its own symbols carry, e.g. Avx2> -P CheckVectorUnitSymbols.cmake
foreach(object IN LISTS OBJECTS)
  if(object MATCHES "/${UNIT}\\.cpp\\.o(bj)?$")
    set(unit "${object}")
  endif()
endforeach()
if(NOT unit)
  message(FATAL_ERROR "no object of ${UNIT}.cpp among the library's objects")
endif()

execute_process(COMMAND "${NM}" -C --defined-only "${unit}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${unit}")
endif()
string(REPLACE ";" "," symbols "${symbols}")
string(REPLACE "\n" ";" lines "${symbols}")
string(TOLOWER "${OWN}" own)
set(foreign "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [Ww] (.*)$")
    set(name "${CMAKE_MATCH_1}")
    string(TOLOWER "${name}" lower)
    if(NOT lower MATCHES "${own}([^0-9]|$)")
      string(APPEND foreign "\n  ${name}")
    endif()
  endif()
endforeach()
if(foreign)
  message(FATAL_ERROR "the ${UNIT} unit defines shared code other units may link in its place:${foreign}")
endif()
