#!/usr/bin/env bash
# The main thread's share of a core while the wizard's install pass waits on a slow disc: every
# opening of a file on the discs is delayed (strace's fault injection, BENCH_DELAY, default
# 400ms), and each program given is driven into the install of a sample set (the small two-disc
# set with 103 small files added, 126 files in all, made once into build/bench/slow_discs; each
# program mounts it in a private mount namespace of its own, scripts/run_on_discs.sh) and
# measured beside the others over the same windows: the main thread's processor time and its
# sleeps per second. The pass then takes about a minute, most of it waiting on the openings.
#   bench/wizard/slow_disc.sh [program...]   (default: a Release build made in build/bench)
#   BENCH_SECONDS=n (default 8) per window, BENCH_ROUNDS=n (default 4) windows
# A figure, not a test: a loaded machine makes it larger.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=ON >/dev/null
cmake --build "$build" -j3 --target bench_slow_disc vantrel_installer >/dev/null
[ $# -gt 0 ] || set -- "$build/vantrel_installer"
command -v strace >/dev/null || { echo "slow_disc: strace is needed (apt-get install strace)" >&2; exit 2; }
discs="$build/slow_discs"
if [ ! -f "$discs/.complete" ]; then
  rm -rf "$discs"
  python3 "$root/tools/sample_discs/make_sample_discs.py" --out "$discs" --extra-files 103 \
    --extra-kb 16 >/dev/null
  touch "$discs/.complete"
fi
work=$(mktemp -d /tmp/vt_bench_slow.XXXXXX)
trap 'rm -rf "$work"' EXIT
mnt="$work/mnt"
args="$work/strace_args"
{
  printf '%s\n' -e trace=openat -e "inject=openat:delay_enter=${BENCH_DELAY:-400ms}"
  # The paths the program opens: below each disc's mount point.
  (cd "$discs" && find disc* -type f) | while IFS= read -r f; do printf '%s\n' -P "$mnt/$f"; done
} >"$args"
echo "$(grep -c '^-P$' "$args") disc files, each opening delayed by ${BENCH_DELAY:-400ms}"
"$root/tests/harness/with_xvfb.sh" "$build/bench/wizard/bench_slow_disc" "$work" \
  "${BENCH_SECONDS:-8}" "${BENCH_ROUNDS:-4}" "$args" -- \
  "$root/scripts/run_on_discs.sh" "$discs" "$mnt" -- "$@"
