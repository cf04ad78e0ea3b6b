#!/usr/bin/env bash
# Installs what is missing, builds the two Python modules (nothing else), and
# runs the main job: the Python examples against the local stand-in of the
# cloud service.
set -euo pipefail
source "$(dirname "$0")/paths.sh"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" --target python_modules
bash "$root/scripts/python.sh" "$root/examples/run_on_standin.py"
