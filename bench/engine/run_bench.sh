#!/usr/bin/env bash
# Builds bench_engine (Release), generates a one-disc sample set (bench/sample_sets.sh: files that
# compress like real content) and runs the benchmark with 1, 2, 4 ... processors workers on both
# sides.
#   bench/engine/run_bench.sh [small|medium|large|many|deep] [workers ...]
#     small about 200 MB, medium (default) about 1 GB, large about 6 GB (the long run)
# The set and the trees go to $BENCH_WORK (default: a new folder under /tmp, removed after; give
# BENCH_WORK to keep the generated set between runs). BENCH_TMPFS=1 puts both sides' trees on a
# fresh tmpfs of their own (in a private mount namespace) instead of this machine's disk.
# BENCH_ROUNDS=n (default 5) paired rounds per line.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size=${1:-medium}
shift || true
. "$root/bench/sample_sets.sh"
sample_set_args "$size" || { echo "usage: $0 [small|medium|large|many|deep] [workers ...]" >&2; exit 2; }
SEVENZIP=${SEVENZIP:-$(command -v 7zz || command -v 7z)}
export SEVENZIP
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
if [ "${BENCH_TMPFS:-0}" = 1 ]; then
  echo "both sides install into a fresh tmpfs"
  mkdir -p "$work/trees"
  unshare_cmd=(unshare -m)
  [ "$(id -u)" = 0 ] || unshare_cmd=(unshare -rm)
  "${unshare_cmd[@]}" bash -c 'mount -t tmpfs -o mode=0700 vt_bench_trees "$1" && shift && exec "$@"' _ \
    "$work/trees" "$build/bench/engine/bench_engine" "$work/set/disc1" "$work/trees" "$@"
else
  echo "both sides install into this machine's disk ($(df --output=fstype "$work" | tail -1))"
  "$build/bench/engine/bench_engine" "$work/set/disc1" "$work" "$@"
fi
