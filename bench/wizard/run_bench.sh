#!/usr/bin/env bash
# The install of a sample disc driven through the program's wizard against the engine's own
# install pass on the same disc, in the same run.
#   bench/wizard/run_bench.sh [small|medium|large|many|deep]     (default medium: the sample set
#   of bench/sample_sets.sh that bench/engine installs too, about 1 GB of files; deep: about
#   3,000 small files in folders 20 levels deep)
#   BENCH_ROUNDS=n (default 15): paired rounds; the medians of each side and of the per-round
#   ratios are printed with the rounds, the spread of the ratios and the load
#   BENCH_WORKERS=n: both sides unpack with n workers (the program told by --num_workers);
#   default one per processor
#   BENCH_DISK=1: both sides install into this machine's disk instead of a fresh tmpfs (below)
# Prints both throughputs, their ratio and the longest frame of the wizard's install. The set and
# the trees go to $BENCH_WORK (default: a new folder under /tmp, removed after).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
size=${1:-medium}
. "$root/bench/sample_sets.sh"
sample_set_args "$size" || { echo "usage: $0 [small|medium|large|many|deep]" >&2; exit 2; }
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
# a private Xvfb. Both sides install into a fresh tmpfs over /tmp in that namespace (the program
# keeps its copies in /tmp, and so does the engine's side), so what they write costs the same
# whatever earlier runs left on the disk: on an ext4 without a journal, a file created within a
# minute of many deletions in its block group waits for the allocator to step over every freshly
# freed inode, and a pass then took from 0.6 s to 1.4 s by the deletions before it alone. The
# work folder is bound back in place. BENCH_DISK=1 keeps the disk.
if [ "${BENCH_DISK:-0}" = 1 ]; then echo "both sides install into this machine's disk"
else echo "both sides install into a fresh tmpfs"; fi
unshare_cmd=(unshare -m)
[ "$(id -u)" = 0 ] || unshare_cmd=(unshare -rm)
"${unshare_cmd[@]}" bash -c '
  set -e
  work=$1; shift
  if [ "${BENCH_DISK:-0}" = 1 ]; then exec "$@"; fi
  exec 9<"$work"
  mount --make-rprivate /
  mount -t tmpfs -o mode=1777 vt_bench_tmp /tmp
  mkdir -p "$work" /tmp/vt_trees
  # Through the descriptor: the path itself now names the empty folder in the tmpfs.
  mount --no-canonicalize --bind /proc/self/fd/9 "$work"
  exec 9<&-
  exec "$@" /tmp/vt_trees' _ "$work" \
  "$root/tests/harness/with_xvfb.sh" "$build/bench/wizard/bench_wizard" \
  "$build/vantrel_installer" "$work/set/disc1" "$work"
