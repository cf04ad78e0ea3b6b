# Locates CPython 3.13 without a hand-typed path: pyenv's versions first,
# then any python3.13 on the PATH. Sets Python_EXECUTABLE for FindPython.
set(_tavrin_python_hints)
if(DEFINED ENV{PYENV_ROOT})
  list(APPEND _tavrin_python_hints "$ENV{PYENV_ROOT}")
endif()
if(DEFINED ENV{HOME})
  list(APPEND _tavrin_python_hints "$ENV{HOME}/.pyenv")
endif()
find_program(_tavrin_pyenv pyenv)
if(_tavrin_pyenv)
  execute_process(COMMAND "${_tavrin_pyenv}" root OUTPUT_VARIABLE _root
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(_root)
    list(PREPEND _tavrin_python_hints "${_root}")
  endif()
endif()

set(_tavrin_python_candidates)
foreach(_root IN LISTS _tavrin_python_hints)
  file(GLOB _found LIST_DIRECTORIES true "${_root}/versions/3.13*/bin/python3.13")
  list(SORT _found ORDER DESCENDING)
  list(APPEND _tavrin_python_candidates ${_found})
endforeach()

if(NOT Python_EXECUTABLE)
  if(_tavrin_python_candidates)
    list(GET _tavrin_python_candidates 0 Python_EXECUTABLE)
  else()
    find_program(Python_EXECUTABLE NAMES python3.13)
  endif()
endif()

if(NOT Python_EXECUTABLE)
  message(FATAL_ERROR
    "CPython 3.13 was not found: install it under pyenv (pyenv install 3.13.0) "
    "or put a python3.13 on the PATH.")
endif()

set(Python_EXECUTABLE "${Python_EXECUTABLE}" CACHE FILEPATH "CPython 3.13 interpreter" FORCE)
find_package(Python 3.13 EXACT REQUIRED COMPONENTS Interpreter Development.Module)
message(STATUS "CPython 3.13: ${Python_EXECUTABLE}")
