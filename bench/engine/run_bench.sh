#!/usr/bin/env bash
# Builds bench_engine (Release), generates a one-disc sample set and runs the benchmark.
#   bench/engine/run_bench.sh [small|medium|large]     (default medium, about 1 GB of files)
# The set and the trees go to $BENCH_WORK (default: a new folder under /tmp, removed after).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size=${1:-medium}
case "$size" in
  small)  gen=(--extra-files 300 --extra-kb 64 --extra-dsf 60 --dsf-kb 256) ;;
  medium) gen=(--extra-files 2000 --extra-kb 256 --extra-dsf 300 --dsf-kb 1024) ;;
  large)  gen=(--extra-files 6000 --extra-kb 512 --extra-dsf 1000 --dsf-kb 2048) ;;
  *) echo "usage: $0 [small|medium|large]" >&2; exit 2 ;;
esac
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target bench_engine >/dev/null
work=${BENCH_WORK:-$(mktemp -d /tmp/vt_bench_engine.XXXXXX)}
cleanup() { [ -n "${BENCH_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
if [ ! -d "$work/set/disc1" ]; then
  echo "generating the $size sample disc in $work/set ..."
  python3 "$root/tools/sample_discs/make_sample_discs.py" --out "$work/set" --discs 1 "${gen[@]}"
fi
"$build/bench/engine/bench_engine" "$work/set/disc1" "$work"
