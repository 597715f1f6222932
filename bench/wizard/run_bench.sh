#!/usr/bin/env bash
# The install of a sample disc driven through the program's wizard against the engine's own
# install pass on the same disc, in the same run.
#   bench/wizard/run_bench.sh [small|medium|large]     (default medium, about 1 GB of files)
#   BENCH_ROUNDS=n (default 5): turns of each side; the best and the median of each are printed
# Prints both throughputs, their ratio and the longest frame of the wizard's install. The set and
# the trees go to $BENCH_WORK (default: a new folder under /tmp, removed after).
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
cmake --build "$build" -j3 --target bench_wizard vantrel_installer >/dev/null
work=${BENCH_WORK:-$(mktemp -d /tmp/vt_bench_wizard.XXXXXX)}
cleanup() { [ -n "${BENCH_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
if [ ! -d "$work/set/disc1" ]; then
  echo "generating the $size sample disc in $work/set ..."
  python3 "$root/tools/sample_discs/make_sample_discs.py" --out "$work/set" --discs 1 "${gen[@]}"
fi
# The driver mounts the disc in a private mount namespace of its own and runs the program under
# a private Xvfb.
unshare_cmd=(unshare -m)
[ "$(id -u)" = 0 ] || unshare_cmd=(unshare -rm)
"${unshare_cmd[@]}" "$root/tests/harness/with_xvfb.sh" "$build/bench/wizard/bench_wizard" \
  "$build/vantrel_installer" "$work/set/disc1" "$work"
