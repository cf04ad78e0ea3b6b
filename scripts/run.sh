#!/usr/bin/env bash
# Installs what is missing, builds, and runs the main job: the Python examples
# against the local stand-in of the cloud service.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bash "$root/scripts/python.sh" "$root/examples/run_on_standin.py"
