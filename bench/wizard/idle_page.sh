#!/usr/bin/env bash
# What the wizard costs while it shows a still page: the program is started under a private Xvfb
# (Mesa's software GL) with no input, and its CPU time is read from /proc/<pid>/stat over a few
# windows once it has settled. Two pages are measured: the welcome page, then the destination
# page with the install-name field focused (its caret pulses; a click put the focus there and
# nothing moves after it).
# The program runs on a sample disc set mounted in a private mount namespace
# (scripts/run_on_discs.sh): BENCH_DISCS=folder, default the project's small sample set, made
# once into build/bench/sample_discs. Without private mount namespaces only the welcome page
# is measured, as the page that asks for a disc.
#   bench/wizard/idle_page.sh [program]   (default: a Release build made in build/bench)
#   BENCH_SECONDS=n (default 20): the time measured per page, in BENCH_ROUNDS=n (default 4)
#   windows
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
discs=${BENCH_DISCS:-}
if [ -z "$discs" ]; then
  discs="$root/build/bench/sample_discs"
  if [ ! -f "$discs/.complete" ]; then
    rm -rf "$discs"
    python3 "$root/tools/sample_discs/make_sample_discs.py" --out "$discs" >/dev/null
    touch "$discs/.complete"
  fi
fi
if ! unshare --map-root-user --mount true 2>/dev/null && ! unshare --mount true 2>/dev/null; then
  discs=""
fi
home=$(mktemp -d /tmp/vt_bench_idle.XXXXXX)
mounts=$(mktemp -d /tmp/vt_bench_mounts.XXXXXX)
trap 'rm -rf "$home"; rmdir "$mounts"/* "$mounts" 2>/dev/null || true' EXIT

# Runs inside the private X server: starts the program, lets it settle, measures each page,
# ends it.
measure() {
  local program=$1 seconds=$2 rounds=$3 discs=$4
  local log="$home/Vantrel Installer Log.txt"
  if [ -n "$discs" ]; then
    HOME="$home" "$root/scripts/run_on_discs.sh" "$discs" "$mounts" "$program" --lang=en \
      >/dev/null 2>&1 &
  else
    HOME="$home" "$program" --lang=en >/dev/null 2>&1 &
  fi
  # The disc script ends in the program itself (exec all the way), so this is the program.
  local pid=$! hz
  hz=$(getconf CLK_TCK)
  cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
  # Waits (bounded) until the log's last page line holds $1.
  wait_page() {
    local i
    for ((i = 0; i < 600; ++i)); do
      grep -a "^Wizard page: " "$log" 2>/dev/null | tail -1 | grep -qF "$1" && return 0
      sleep 0.1
    done
    echo "idle_page: the page \"$1\" never came" >&2
    return 1
  }
  # Measures the page shown now, labelled $1: the share of a core in each window and their
  # median.
  page() {
    local label=$1 shares=() i t0 c0 t1 c1
    for ((i = 0; i < rounds; ++i)); do
      t0=$(date +%s.%N); c0=$(cpu)
      sleep "$(awk -v s="$seconds" -v r="$rounds" 'BEGIN{print s / r}')"
      t1=$(date +%s.%N); c1=$(cpu)
      shares+=("$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$hz" \
                   'BEGIN{printf "%.3f", (b - a) / hz / (e - s)}')")
    done
    # The page measured, as the program's log tells it.
    grep -a "^Wizard page: " "$log" | tail -1 | cut -c1-150
    printf '%s\n' "${shares[@]}" | sort -g | awk -v n="$rounds" -v s="$seconds" \
        -v what="$label" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
      { v[NR] = $1; all = all (NR > 1 ? " " : "") $1 }
      END {
        m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        printf "%s: %.3f of a core (median of %d windows over %d s: %s), load %s\n",
               what, m, n, s, all, load
      }'
  }
  sleep 3  # start-up and the first frames are not the still page
  if [ -n "$discs" ]; then
    wait_page "Welcome to the Vantrel"
    page "idle welcome page"
    # CONTINUE (bottom right), then a click into the install-name field; the pointer stays
    # where it is, so no input comes after the click.
    local win
    win=$(xdotool search --onlyvisible --name . | head -1)
    xdotool mousemove --window "$win" 720 577 click 1
    wait_page "Wizard page: Pick Install Destination"
    xdotool mousemove --window "$win" 720 400 click 1
    sleep 3
    page "focused install-name field"
  else
    page "idle page asking for a disc"
  fi
  kill -TERM "$pid"; wait "$pid" || true
}
export -f measure
export home mounts root
"$root/tests/harness/with_xvfb.sh" bash -c 'measure "$@"' _ "$program" "$seconds" "$rounds" "$discs"
