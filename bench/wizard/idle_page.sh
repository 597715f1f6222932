#!/usr/bin/env bash
# What the wizard costs while it shows a still page: the program is started under a private Xvfb
# (Mesa's software GL) on its welcome page with no input, and its CPU time is read from
# /proc/<pid>/stat over a few windows once it has settled. Without a mounted disc the page asks
# for one (and looks for it in the mount table in every frame); run it in a mount namespace with
# a sample disc bound anywhere for the welcome text itself, e.g.
#   unshare -rm sh -c 'mount --bind SET/disc1 MOUNTPOINT && bench/wizard/idle_page.sh'
#   bench/wizard/idle_page.sh [program]   (default: a Release build made in build/bench)
#   BENCH_SECONDS=n (default 20): the time measured, in BENCH_ROUNDS=n (default 4) windows
# Prints the share of one core in each window and their median, with the machine's load. A
# figure, not a test: a loaded machine makes it larger.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:-}
if [ -z "$program" ]; then
  build="$root/build/bench"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=ON >/dev/null
  cmake --build "$build" -j3 --target vantrel_installer >/dev/null
  program="$build/vantrel_installer"
fi
seconds=${BENCH_SECONDS:-20}
rounds=${BENCH_ROUNDS:-4}
home=$(mktemp -d /tmp/vt_bench_idle.XXXXXX)
trap 'rm -rf "$home"' EXIT
# Runs inside the private X server: starts the program, lets it settle, measures, ends it.
measure() {
  local program=$1 seconds=$2 rounds=$3
  HOME="$home" "$program" --lang=en >/dev/null 2>&1 &
  local pid=$! hz
  hz=$(getconf CLK_TCK)
  sleep 3  # start-up and the first frames are not the still page
  cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  local shares=() i t0 c0 t1 c1
  for ((i = 0; i < rounds; ++i)); do
    t0=$(date +%s.%N); c0=$(cpu)
    sleep "$(awk -v s="$seconds" -v r="$rounds" 'BEGIN{print s / r}')"
    t1=$(date +%s.%N); c1=$(cpu)
    shares+=("$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$hz" \
                 'BEGIN{printf "%.3f", (b - a) / hz / (e - s)}')")
  done
  kill -TERM "$pid"; wait "$pid" || true
  # The page measured, as the program's log tells it.
  find "$home" -name "Vantrel Installer Log.txt" -exec grep -a "^Wizard page: " {} + | tail -1 |
    cut -c1-150
  printf '%s\n' "${shares[@]}" | sort -g | awk -v n="$rounds" -v s="$seconds" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
    { v[NR] = $1; all = all (NR > 1 ? " " : "") $1 }
    END {
      m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "idle welcome page: %.3f of a core (median of %d windows over %d s: %s), load %s\n",
             m, n, s, all, load
    }'
}
export -f measure
export home
"$root/tests/harness/with_xvfb.sh" bash -c 'measure "$@"' _ "$program" "$seconds" "$rounds"
