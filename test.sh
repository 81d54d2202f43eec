#!/usr/bin/env bash
# Builds everything and runs every test twice: a normal build, and a build
# under AddressSanitizer and UndefinedBehaviorSanitizer. The wave library's
# test of threads processing bursts side by side, and the processing run,
# which calls it from worker threads, run a third time under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)

run_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

run_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DMAREVISK_SANITIZE=ON -DMAREVISK_BENCH=OFF
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAREVISK_THREAD_SANITIZE=ON \
  -DMAREVISK_BENCH=OFF
cmake --build build-tsan --parallel "$jobs" --target test_wavelib test_documents
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/wavelib/test_wavelib --gtest_filter='WaveLibThreads.*'
# The processing run's bursts on worker threads.
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/test_documents --gtest_filter='Processing*'
if [ -x tools/run-fuzzers.sh ]; then
  ./tools/run-fuzzers.sh
fi
echo "All tests passed."
