# Paired rounds for the shell benchmarks. A figure taken on a busy machine means something only
# beside the peer's figure from the same moment: the two sides run in turn within each round
# (the order swapped every round, so neither side always follows the other), each after a sync
# and in a fresh folder, and what is printed is the median of the per-round ratios, with the
# number of rounds and the machine's load. Never best-of against best-of.

# Seconds since the epoch, with fractions.
now() { date +%s.%N; }

# The machine's load right now: "load 1/5/15 min a b c on N processors".
load_text() { echo "load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors"; }

# The median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Prints the order of the sides for round $1 (1-based): the names given after it, rotated by
# one place each round, so each side leads in turn.
round_order() {
  local r=$1
  shift
  local n=$# i
  local names=("$@")
  for ((i = 0; i < n; i++)); do printf '%s ' "${names[$(((i + r - 1) % n))]}"; done
  echo
}

# Runs "$@" after a sync and prints its wall time in seconds.
timed() {
  sync
  local t0 t1
  t0=$(now)
  "$@"
  t1=$(now)
  python3 -c "print($t1 - $t0)"
}

# Prints "median ours/peer time ratio" over paired lists: $1 and $2 are files with one time per
# round (same rounds, same order).
paired_ratio() { paste "$1" "$2" | awk '{print $1 / $2}' | median | xargs printf '%.3f'; }
