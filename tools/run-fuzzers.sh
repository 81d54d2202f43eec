#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a
# short time, from the corpus that its <name>_seeds program writes; a crash,
# leak or sanitizer report fails the script. fuzz/<name>.dict, when present,
# is the target's dictionary, and fuzz/<name>.options holds further
# libFuzzer flags of the target (such as its -max_len).
#   FUZZ_SECONDS  seconds per target (default 15); a long run is
#                 FUZZ_SECONDS=600 tools/run-fuzzers.sh
#   FUZZ_JOBS     parallel build jobs (default 6)
#   FUZZ_TARGETS  the targets to run, by name (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
jobs=${FUZZ_JOBS:-6}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMAREVISK_FUZZ=ON -DMAREVISK_BENCH=OFF
cmake --build build-fuzz --target marevisk_fuzzers --parallel "$jobs"

shopt -s nullglob
targets=(build-fuzz/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets built." >&2
  exit 1
fi
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
for bin in "${targets[@]}"; do
  name=$(basename "$bin")
  if [ -n "${FUZZ_TARGETS:-}" ] && [[ " $FUZZ_TARGETS " != *" $name "* ]]; then continue; fi
  corpus=build-fuzz/corpus/$name
  artifacts=build-fuzz/artifacts/$name/
  mkdir -p "$corpus" "$artifacts"
  seeder=build-fuzz/fuzz/${name%_fuzz}_seeds
  if [ -x "$seeder" ]; then "$seeder" "$corpus"; fi
  flags=()
  if [ -f "fuzz/$name.dict" ]; then flags+=("-dict=fuzz/$name.dict"); fi
  if [ -f "fuzz/$name.options" ]; then read -r -a more < "fuzz/$name.options"; flags+=("${more[@]}"); fi
  echo "== $name (${seconds}s)"
  "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "${flags[@]}" "$corpus"
done
echo "Fuzzers ran without a crash."
