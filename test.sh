#!/usr/bin/env bash
# Installs what is missing, builds every test (AddressSanitizer + UBSan, and a ThreadSanitizer
# build of the thread, pool and engine tests) and runs them all.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
JOBS=$(nproc)

cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DVT_SANITIZE=ON -DVT_BENCH=OFF >/dev/null
cmake --build build/asan -j"$JOBS"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVT_TSAN=ON -DVT_BENCH=OFF >/dev/null
cmake --build build/tsan -j"$JOBS"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1
status=0
(cd build/asan && ctest --output-on-failure -j"$JOBS") || status=1
(cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
   ctest --output-on-failure -j"$JOBS" -L tsan) || status=1
exit $status
