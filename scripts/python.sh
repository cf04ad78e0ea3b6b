#!/usr/bin/env bash
# Runs the CPython 3.13 that the build found, with the built extension modules
# and the local stand-in's package on its path:
#
#     bash scripts/python.sh my_script.py [arguments]
#     bash scripts/python.sh              # an interactive interpreter
#
# The build directory is ./build, or $TAVRIN_BUILD_DIR (a relative one is taken
# from the repository, whatever the working directory). A sanitizer build's
# modules need the sanitizer runtimes loaded before the (uninstrumented)
# interpreter: they are preloaded when the build has TAVRIN_SANITIZE on.
set -euo pipefail
source "$(dirname "$0")/paths.sh"
cache="$build/CMakeCache.txt"
if [ ! -f "$cache" ]; then
  echo "No build in $build: run 'bash scripts/build.sh' first." >&2
  exit 1
fi
python=$(sed -n 's/^Python_EXECUTABLE:FILEPATH=//p' "$cache")
if grep -q '^TAVRIN_SANITIZE:BOOL=ON$' "$cache"; then
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  runtimes="$("$cxx" -print-file-name=libasan.so):$("$cxx" -print-file-name=libubsan.so)"
  export LD_PRELOAD="$runtimes${LD_PRELOAD:+:$LD_PRELOAD}"
  # The interpreter's own allocations at exit are not leaks of the modules.
  export ASAN_OPTIONS="detect_leaks=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
fi
export PYTHONPATH="$build/python:$root/tools${PYTHONPATH:+:$PYTHONPATH}"
exec "$python" "$@"
