#!/usr/bin/env bash
# Runs the libFuzzer targets under AddressSanitizer and UBSan:
#
#     bash scripts/fuzz.sh [seconds] [target...]
#
# seconds: run time of each target (default 60); targets: names of folders in
# tests/fuzz (default: every one). The targets build with clang in their own
# build directory ($TAVRIN_FUZZ_BUILD_DIR, default ./build-fuzz), every library
# instrumented for coverage. Each target runs on a working corpus seeded from
# its committed corpus; findings (crash-*, leak-*, timeout-*, oom-*) go to
# <build>/fuzz-findings/<target>/. Inputs are at most $TAVRIN_FUZZ_MAX_LEN
# bytes (default 8192), one input may take $TAVRIN_FUZZ_TIMEOUT seconds
# (default 10) and the process $TAVRIN_FUZZ_RSS_MB of memory (default 2048).
# At most 3 targets run at once. The exit status is non-zero when any target
# found something.
set -euo pipefail
source "$(dirname "$0")/paths.sh"
build=$(from_root "${TAVRIN_FUZZ_BUILD_DIR:-build-fuzz}")
seconds=${1:-60}
max_len=${TAVRIN_FUZZ_MAX_LEN:-8192}
timeout=${TAVRIN_FUZZ_TIMEOUT:-10}
rss_mb=${TAVRIN_FUZZ_RSS_MB:-2048}
shift $(($# > 0 ? 1 : 0))

targets=("$@")
if ((${#targets[@]} == 0)); then
  for dir in "$root"/tests/fuzz/*/; do
    [ -d "$dir/corpus" ] && targets+=("$(basename "$dir")")
  done
fi

bash "$root/scripts/setup.sh"
cxx=$(command -v clang++-14 || command -v clang++)
cc=$(command -v clang-14 || command -v clang)
if [ ! -f "$build/build.ninja" ]; then
  CC=$cc CXX=$cxx cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVRIN_SANITIZE=ON -DTAVRIN_FUZZ_COVERAGE=ON -DTAVRIN_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --parallel 3 --target "${targets[@]/#/fuzz_}"

run_target() {
  local target=$1
  local findings=$build/fuzz-findings/$target
  local corpus=$build/fuzz-corpus/$target
  mkdir -p "$findings" "$corpus"
  # New inputs go to the working corpus; the committed one is only read.
  ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1} \
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" \
    -rss_limit_mb="$rss_mb" \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/$target/corpus" \
    >"$findings/run.log" 2>&1
}

failed=()
pids=()
names=()
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= 3)); do
    wait -n || true
  done
  echo "fuzz: $target for $seconds s (log: $build/fuzz-findings/$target/run.log)"
  run_target "$target" &
  pids+=($!)
  names+=("$target")
done
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    failed+=("${names[$i]}")
  fi
done
for target in "${targets[@]}"; do
  grep -a -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+ *DONE" \
    "$build/fuzz-findings/$target/run.log" | sed "s/^/fuzz: $target: /" || true
done
if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]} (see $build/fuzz-findings)" >&2
  exit 1
fi
echo "fuzz: no findings"
