#!/usr/bin/env bash
# Our MD5 against md5sum on one large file, and our unpacking against unzip and 7-Zip on one set
# of archives and on one large archive each, measured in the same run on the same data (files in
# the page cache, best of $ROUNDS). The data compresses like real content (text, structured
# binary records, already-compressed images; the sample-disc generator's pools). Destination
# folders are made beforehand on both sides. Single-threaded on both sides except where 7-Zip
# threads on its own (shown apart).
#   bench/archive_md5/run_bench.sh   (MD5_MB=2048 LARGE_MB=512 ROUNDS=3 WORK=/tmp/... to change)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${BUILD:-$ROOT/build/bench}
MD5_MB=${MD5_MB:-2048}
LARGE_MB=${LARGE_MB:-512}
ROUNDS=${ROUNDS:-3}
WORK=${WORK:-$(mktemp -d /tmp/vt_bench.XXXXXX)}
SEVENZIP=$(command -v 7zz || command -v 7z)
mkdir -p "$WORK"
trap 'rm -rf "$WORK"' EXIT

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=ON >/dev/null
cmake --build "$BUILD" -j3 --target bench_archive_md5 >/dev/null
BIN="$BUILD/bench/archive_md5/bench_archive_md5"

now() { date +%s.%N; }
best() { sort -g | head -1; }
rate() { python3 -c "print(f'{$1/$2:8.1f}')"; }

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

cat "$WORK/big.bin" >/dev/null
declare -a T_MD5SUM T_OURS
for r in $(seq "$ROUNDS"); do
  t0=$(now); A=$(md5sum "$WORK/big.bin" | cut -c1-32); t1=$(now)
  T_MD5SUM+=("$(python3 -c "print($t1-$t0)")")
  read -r B t < <("$BIN" md5 "$WORK/big.bin")
  T_OURS+=("$t")
  [ "$A" = "$B" ] || { echo "MD5 MISMATCH: md5sum $A ours $B"; exit 1; }
done
m1=$(printf '%s\n' "${T_MD5SUM[@]}" | best); m2=$(printf '%s\n' "${T_OURS[@]}" | best)
echo "== MD5 of one $MD5_MB MB file (MB/s, one core each)"
echo "   md5sum        : $(rate "$MD5_MB" "$m1")"
echo "   calc_file_md5 : $(rate "$MD5_MB" "$m2")   ($(python3 -c "print(f'{100*$m1/$m2:.0f}')")% of md5sum)"

folders() {  # $1 out, $2 count: the destination folders, made before the clock starts
  local i
  for i in $(seq 0 $(($2 - 1))); do echo "$1/$i"; done | xargs mkdir -p
}
unpack_cli() {  # $1 tool, $2 out (its folders made beforehand)
  local i=0
  for a in "${@:3}"; do
    if [ "$1" = unzip ]; then unzip -qo "$a" -d "$2/$i"; else "$SEVENZIP" x -y -bd -bso0 $SEVENZIP_OPTS "-o$2/$i" "$a"; fi
    i=$((i + 1))
  done
}
declare -a T_UNZIP T_ZTF T_7Z T_7Z1 T_P7Z
for r in $(seq "$ROUNDS"); do
  rm -rf "$WORK/out"; mkdir -p "$WORK/out"; sync
  folders "$WORK/out/unzip" ${#ZIPS[@]}; folders "$WORK/out/7z" ${#SEVENS[@]}; folders "$WORK/out/7z1" ${#SEVENS[@]}
  t0=$(now); unpack_cli unzip "$WORK/out/unzip" "${ZIPS[@]}"; t1=$(now); T_UNZIP+=("$(python3 -c "print($t1-$t0)")")
  T_ZTF+=("$("$BIN" unzip "$WORK/out/ztf" "${ZIPS[@]}")")
  SEVENZIP_OPTS=""
  t0=$(now); unpack_cli 7z "$WORK/out/7z" "${SEVENS[@]}"; t1=$(now); T_7Z+=("$(python3 -c "print($t1-$t0)")")
  SEVENZIP_OPTS="-mmt=1"
  t0=$(now); unpack_cli 7z "$WORK/out/7z1" "${SEVENS[@]}"; t1=$(now); T_7Z1+=("$(python3 -c "print($t1-$t0)")")
  T_P7Z+=("$("$BIN" un7z "$WORK/out/p7z" "${SEVENS[@]}")")
  diff -r "$WORK/out/unzip" "$WORK/out/ztf" >/dev/null || { echo "zip output differs"; exit 1; }
  diff -r "$WORK/out/7z" "$WORK/out/p7z" >/dev/null || { echo "7z output differs"; exit 1; }
done
u=$(printf '%s\n' "${T_UNZIP[@]}" | best); z=$(printf '%s\n' "${T_ZTF[@]}" | best)
s=$(printf '%s\n' "${T_7Z[@]}" | best); s1=$(printf '%s\n' "${T_7Z1[@]}" | best); p=$(printf '%s\n' "${T_P7Z[@]}" | best)
echo "== Unpacking the same archives (MB/s of unpacked data)"
echo "   unzip            : $(rate "$MB" "$u")"
echo "   zip_to_file      : $(rate "$MB" "$z")   ($(python3 -c "print(f'{100*$u/$z:.0f}')")% of unzip's speed)"
echo "   7z x             : $(rate "$MB" "$s")"
echo "   7z x -mmt=1      : $(rate "$MB" "$s1")"
echo "   p7z_to_file      : $(rate "$MB" "$p")   ($(python3 -c "print(f'{100*$s/$p:.0f}')")% of 7z x, $(python3 -c "print(f'{100*$s1/$p:.0f}')")% of 7z x -mmt=1)"

# One large archive each: the pair that shows the decoders' own speed.
cat "$WORK/large.zip" "$WORK/large.7z" >/dev/null
declare -a L_UNZIP L_ZTF L_7Z1 L_P7Z
for r in $(seq "$ROUNDS"); do
  rm -rf "$WORK/lout"; mkdir -p "$WORK/lout"/{unzip,7z1}; sync
  t0=$(now); unzip -qo "$WORK/large.zip" -d "$WORK/lout/unzip"; t1=$(now); L_UNZIP+=("$(python3 -c "print($t1-$t0)")")
  L_ZTF+=("$("$BIN" unzip "$WORK/lout/ztf" "$WORK/large.zip")")
  t0=$(now); "$SEVENZIP" x -y -bd -bso0 -mmt=1 "-o$WORK/lout/7z1" "$WORK/large.7z"; t1=$(now); L_7Z1+=("$(python3 -c "print($t1-$t0)")")
  L_P7Z+=("$("$BIN" un7z "$WORK/lout/p7z" "$WORK/large.7z")")
  cmp -s "$WORK/lout/ztf/0/large.dat" "$WORK/large/large.dat" || { echo "large zip output differs"; exit 1; }
  cmp -s "$WORK/lout/p7z/0/large.dat" "$WORK/large/large.dat" || { echo "large 7z output differs"; exit 1; }
done
LMB=$(python3 -c "print($LARGE_BYTES/1048576)")
u=$(printf '%s\n' "${L_UNZIP[@]}" | best); z=$(printf '%s\n' "${L_ZTF[@]}" | best)
s1=$(printf '%s\n' "${L_7Z1[@]}" | best); p=$(printf '%s\n' "${L_P7Z[@]}" | best)
echo "== One large archive each ($(printf %.0f "$LMB") MB unpacked; MB/s of unpacked data)"
echo "   unzip            : $(rate "$LMB" "$u")"
echo "   zip_to_file      : $(rate "$LMB" "$z")   ($(python3 -c "print(f'{100*$u/$z:.0f}')")% of unzip's speed)"
echo "   7z x -mmt=1      : $(rate "$LMB" "$s1")"
echo "   p7z_to_file      : $(rate "$LMB" "$p")   ($(python3 -c "print(f'{100*$s1/$p:.0f}')")% of 7z x -mmt=1)"
