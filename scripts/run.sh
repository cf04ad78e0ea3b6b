#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the Python examples
# against the local stand-in of the cloud service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVRIN_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
python=$(sed -n 's/^Python_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
PYTHONPATH="$build/python:$root/tools${PYTHONPATH:+:$PYTHONPATH}" \
  "$python" "$root/examples/run_on_standin.py"
