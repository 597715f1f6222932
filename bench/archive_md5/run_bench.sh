#!/usr/bin/env bash
# Our MD5 against md5sum on one large file, and our unpacking against unzip and 7-Zip on one set
# of archives and on one large archive each, and the MD5 core against `openssl speed md5`,
# measured in the same run on the same data (archives in the page cache). The data compresses
# like real content (text, structured binary records, already-compressed images; the sample-disc
# generator's pools). Paired rounds (bench/paired.sh): in each round every side runs once, in
# an order that turns round by round, after a sync and into a fresh folder whose destination
# folders are made beforehand on both sides; each line prints the median of the per-round
# ratios (our time / the peer's time: below 1 is faster) with the rounds and the load.
# Single-threaded on both sides; multi-threaded `7z x` is printed as a peer of its own.
#   bench/archive_md5/run_bench.sh   (MD5_MB=2048 LARGE_MB=512 ROUNDS=5 WORK=/tmp/... to change)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/bench}
MD5_MB=${MD5_MB:-2048}
LARGE_MB=${LARGE_MB:-512}
ROUNDS=${ROUNDS:-5}
WORK=${WORK:-$(mktemp -d /tmp/vt_bench.XXXXXX)}
SEVENZIP=$(command -v 7zz || command -v 7z)
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=ON >/dev/null
cmake --build "$BUILD" -j3 --target bench_archive_md5 >/dev/null
BIN="$BUILD/bench/archive_md5/bench_archive_md5"

. "$ROOT/bench/paired.sh"
rate() { python3 -c "print(f'{$1/$2:8.1f}')"; }
echo "== $(load_text) at the start; $ROUNDS paired rounds"

echo "== data in $WORK"
# Text-like and random-like files, as the discs hold (scenery and executables, text and art).
python3 - "$WORK" "$MD5_MB" "$LARGE_MB" "$ROOT/tools/sample_discs" <<'PY'
import os, random, sys
work, md5_mb, large_mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
sys.path.insert(0, sys.argv[4])
from make_sample_discs import Content
content = Content("bench")
rnd = random.Random(5)
block = os.urandom(1 << 20)
with open(os.path.join(work, "big.bin"), "wb") as f:
    for i in range(md5_mb):
        f.write(block[i % 7:] + block[: i % 7])
def mixed(n):
    # Realistic shares by bytes: about 30% text, 45% records, 25% compressed images.
    out = bytearray()
    while len(out) < n:
        kind = rnd.choices(("text", "binary", "image"), weights=(30, 45, 25))[0]
        out += content.make(rnd, min(n - len(out), rnd.randint(1 << 18, 1 << 22)), kind)
    return bytes(out[:n])
src = os.path.join(work, "src")
os.makedirs(os.path.join(src, "tree"), exist_ok=True)
for i in range(40):
    with open(os.path.join(src, f"file{i:02d}.dat"), "wb") as f:
        f.write(mixed((1 + i % 8) << 20))
for i in range(600):
    with open(os.path.join(src, "tree", f"small{i:03d}.txt"), "wb") as f:
        f.write(content.make(rnd, rnd.randint(100, 40000), "text"))
os.makedirs(os.path.join(work, "large"), exist_ok=True)
with open(os.path.join(work, "large", "large.dat"), "wb") as f:
    for _ in range(large_mb // 16):
        f.write(mixed(16 << 20))
PY

cd "$WORK/src"
mkdir -p "$WORK/zip" "$WORK/7z"
for f in file*.dat; do
  zip -q "$WORK/zip/${f%.dat}.zip" "$f"
  "$SEVENZIP" a -bd -bso0 -m0=LZMA2 "$WORK/7z/${f%.dat}.7z" "$f"
done
(cd tree && zip -q "$WORK/zip/tree.zip" ./*.txt && "$SEVENZIP" a -bd -bso0 -m0=LZMA2 -ms=on "$WORK/7z/tree.7z" ./*.txt)
(cd "$WORK/large" && zip -q "$WORK/large.zip" large.dat && "$SEVENZIP" a -bd -bso0 -m0=LZMA2 "$WORK/large.7z" large.dat)
LARGE_BYTES=$(stat -c %s "$WORK/large/large.dat")
ZIPS=("$WORK"/zip/*.zip)
SEVENS=("$WORK"/7z/*.7z)
BYTES=$(du -sb --apparent-size "$WORK/src" | cut -f1)
MB=$(python3 -c "print($BYTES/1048576)")
echo "   ${#ZIPS[@]} zip and ${#SEVENS[@]} 7z archives, $(printf %.0f "$MB") MB unpacked; MD5 file $MD5_MB MB"

T=$WORK/times
mkdir -p "$T"
cat "$WORK/big.bin" >/dev/null
# --- MD5 of one file: md5sum against calc_file_md5 ---------------------------------------------
: >"$T/md5sum"; : >"$T/ours"
for r in $(seq "$ROUNDS"); do
  for side in $(round_order "$r" md5sum ours); do
    if [ "$side" = md5sum ]; then
      sync; t0=$(now); A=$(md5sum "$WORK/big.bin" | cut -c1-32); t1=$(now)
      python3 -c "print($t1-$t0)" >>"$T/md5sum"
    else
      sync; read -r B t < <("$BIN" md5 "$WORK/big.bin"); echo "$t" >>"$T/ours"
    fi
  done
  [ "$A" = "$B" ] || { echo "MD5 MISMATCH: md5sum $A ours $B"; exit 1; }
done
echo "== MD5 of one $MD5_MB MB file (MB/s, one core each; medians of $ROUNDS rounds; $(load_text))"
echo "   md5sum        : $(rate "$MD5_MB" "$(median <"$T/md5sum")")"
echo "   calc_file_md5 : $(rate "$MD5_MB" "$(median <"$T/ours")")   our time / md5sum's: $(paired_ratio "$T/ours" "$T/md5sum")"

# --- The MD5 core in memory against openssl's, 16 KB blocks, one core each ------------------------
: >"$T/ossl"; : >"$T/core"
for r in $(seq "$ROUNDS"); do
  for side in $(round_order "$r" ossl core); do
    if [ "$side" = ossl ]; then
      openssl speed -mr -seconds 2 -bytes 16384 md5 2>/dev/null | awk -F: '/^\+F:/ {print $4 / 1e6}' >>"$T/ossl"
    else
      "$BIN" md5speed 2 | cut -d' ' -f1 >>"$T/core"
    fi
  done
done
# Rates over CPU time on both sides (openssl speed's own measure, which a busy machine changes
# little), not times: our rate / openssl's, so 1 is level and below 1 is slower.
echo "== MD5 core in memory, 16 KB blocks (MB/s of CPU time, one core each; medians of $ROUNDS rounds; $(load_text))"
echo "   openssl speed md5 : $(median <"$T/ossl" | xargs printf '%8.1f')"
echo "   our MD5 core      : $(median <"$T/core" | xargs printf '%8.1f')   our rate / openssl's: $(paired_ratio "$T/core" "$T/ossl")"

# --- Unpacking ----------------------------------------------------------------------------------
folders() {  # $1 out, $2 count: the destination folders, made before the clock starts
  local i
  for i in $(seq 0 $(($2 - 1))); do echo "$1/$i"; done | xargs mkdir -p
}
unpack_cli() {  # $1 tool (unzip, 7z1 or 7zmt), $2 out (its folders made beforehand), archives
  local tool=$1 out=$2 i=0
  shift 2
  for a in "$@"; do
    case $tool in
      unzip) unzip -qo "$a" -d "$out/$i" ;;
      7z1) "$SEVENZIP" x -y -bd -bso0 -mmt=1 "-o$out/$i" "$a" ;;
      7zmt) "$SEVENZIP" x -y -bd -bso0 "-o$out/$i" "$a" ;;
    esac
    i=$((i + 1))
  done
}
# One side of one round: a fresh folder, its destination folders, a sync, then the timed unpack;
# the time is appended to $T/<side>. $1 side, $2 out, then the archives.
unpack_side() {
  local side=$1 out=$2 t0 t1
  shift 2
  rm -rf "$out"; mkdir -p "$out"
  case $side in
    ztf) "$BIN" unzip "$out" "$@" >>"$T/$side" ;;
    p7z) "$BIN" un7z "$out" "$@" >>"$T/$side" ;;
    *) folders "$out" $#; sync; t0=$(now); unpack_cli "$side" "$out" "$@"; t1=$(now)
       python3 -c "print($t1-$t0)" >>"$T/$side" ;;
  esac
}
# $1 what, $2 MB unpacked, $3 reference file to compare (or ""), then the archives: the zip and
# 7z archives are told apart by their suffix.
unpack_pairs() {
  local what=$1 mb=$2 zips=() sevens=() a side r
  shift 2
  for a in "$@"; do case $a in *.zip) zips+=("$a") ;; *) sevens+=("$a") ;; esac; done
  for side in unzip ztf 7z1 7zmt p7z; do : >"$T/$side"; done
  for r in $(seq "$ROUNDS"); do
    for side in $(round_order "$r" unzip ztf); do unpack_side "$side" "$WORK/out/$side" "${zips[@]}"; done
    for side in $(round_order "$r" 7z1 p7z 7zmt); do unpack_side "$side" "$WORK/out/$side" "${sevens[@]}"; done
    diff -r "$WORK/out/unzip" "$WORK/out/ztf" >/dev/null || { echo "zip output differs"; exit 1; }
    diff -r "$WORK/out/7z1" "$WORK/out/p7z" >/dev/null || { echo "7z output differs"; exit 1; }
    rm -rf "$WORK/out"
  done
  echo "== $what ($(printf %.0f "$mb") MB unpacked; MB/s of unpacked data; medians of $ROUNDS rounds; $(load_text))"
  echo "   unzip            : $(rate "$mb" "$(median <"$T/unzip")")"
  echo "   zip_to_file      : $(rate "$mb" "$(median <"$T/ztf")")   our time / unzip's: $(paired_ratio "$T/ztf" "$T/unzip")"
  echo "   7z x -mmt=1      : $(rate "$mb" "$(median <"$T/7z1")")"
  echo "   7z x (threaded)  : $(rate "$mb" "$(median <"$T/7zmt")")"
  echo "   p7z_to_file      : $(rate "$mb" "$(median <"$T/p7z")")   our time / 7z x -mmt=1's: $(paired_ratio "$T/p7z" "$T/7z1"), / threaded 7z x's: $(paired_ratio "$T/p7z" "$T/7zmt")"
}
unpack_pairs "Unpacking the same archives" "$MB" "${ZIPS[@]}" "${SEVENS[@]}"
# One large archive each: the pair that shows the decoders' own speed.
cat "$WORK/large.zip" "$WORK/large.7z" >/dev/null
unpack_pairs "One large archive each" "$(python3 -c "print($LARGE_BYTES/1048576)")" "$WORK/large.zip" "$WORK/large.7z"
echo "== $(load_text) at the end"
