#!/usr/bin/env bash
# Configures and builds into ./build (or $TAVRIN_BUILD_DIR):
#
#     bash scripts/build.sh [--target NAME]... [CMake arguments]
#
# Without --target everything is built (the modules, tests, benchmarks, fuzz
# replays); with it only the named targets and what they need.
set -euo pipefail
source "$(dirname "$0")/paths.sh"
targets=()
cmake_args=()
while (($#)); do
  if [ "$1" = --target ] && (($# > 1)); then
    targets+=(--target "$2")
    shift 2
  else
    cmake_args+=("$1")
    shift
  fi
done
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  cmake -S "$root" -B "$build" "${generator[@]}" "${cmake_args[@]}" >/dev/null
elif ((${#cmake_args[@]})); then
  cmake "$build" "${cmake_args[@]}" >/dev/null
fi
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
