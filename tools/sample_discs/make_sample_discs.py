#!/usr/bin/env python3
"""Writes a complete set of Vantrel installation discs for tests, the run command and benchmarks.

Each disc folder holds "dvd_version.txt" (the disc's identification and the install name), and
the install name's folder with "directory.txt.zip" and one archive per installable file: ".7z"
for files under "Global Scenery", ".zip" for every other file. The directory lists several
versions of some files, versions that withdraw a file ("GONE"), files for other platforms, an
empty file, and global scenery ".dsf" files on several 10-degree tiles. "Vantrel-i686" is a
small shell script that records that it ran and with which arguments.

Besides the discs, <out>/old/ holds the files as an older release installed them (older
versions, and files the new release withdraws), for tests that start from a partly installed
copy. Archives are made with the `zip` and `7z` command-line tools.

  make_sample_discs.py --out DIR [--discs 2] [--file-kb 4] [--dsf-kb 8]
                       [--extra-files N --extra-kb K] [--extra-depth D] [--extra-dsf N]
                       [--jobs N] [--realistic]

With --realistic (for benchmarks) the extra files and the scenery compress like real content:
text, structured binary records and already-compressed images in realistic shares, with sizes
spread from a few KB up to --extra-kb (extra files) and --dsf-kb (scenery), so that unpacking
really decompresses. Without it the extra files and scenery are random bytes (quick to make).
The extra files lie in folders of 100, Resources/filler/NNN/ (3 levels below the copy); with
--extra-depth D (3 or more) in folders of 50, D levels below the copy, each group's chain of
folders of its own, where the cost of a folder's depth shows.
"""
import argparse
import array
import hashlib
import math
import os
import random
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

INSTALL_NAME = "Vantrel 10"
ROOT = "Vantrel"

STAND_IN_PROGRAM = b"""#!/bin/sh
# Stand-in for the simulator: says that it ran and leaves a mark in its Output folder, and the
# count of its arguments followed by each one on a line of its own.
here=$(cd "$(dirname "$0")" && pwd)
echo "Vantrel stand-in ran from $here"
date > "$here/Output/vantrel_ran.txt" 2>/dev/null || true
{ echo "$#"; for a in "$@"; do echo "$a"; done; } > "$here/Output/vantrel_args.txt" 2>/dev/null || true
exit 0
"""


class Content:
    """Bytes that compress like real content, made fast from three pools (text, structured
    binary records, already-compressed images). A file is a run of slices of one pool taken at
    random places, each slice's bytes renamed by a random permutation: the statistics (and so
    the compression ratio) stay those of the pool, but no slice repeats another, so a large
    dictionary finds no repeats a real file would not have."""

    POOL = 8 << 20

    def __init__(self, seed):
        rng = random.Random("pools|%s" % seed)
        words = ["".join(rng.choice("etaoinshrdlcumwfgypbvkjxqz") for _ in range(rng.randint(1, 10)))
                 for _ in range(6000)]
        text = bytearray()
        while len(text) < self.POOL:
            line = " ".join(rng.choices(words, k=rng.randint(4, 16)))
            text += line.encode() + b"\n"
        self.text = bytes(text[:self.POOL])
        # Records as a scenery or aircraft file holds them: smooth 16-bit series with a little
        # noise, a record number and a few flag bytes.
        rec = array.array("h")
        h = 0
        for i in range(self.POOL // 16):
            h = max(-30000, min(30000, h + rng.randint(-40, 40)))
            rec.extend((h, h + rng.randint(-3, 3), i & 0x7FFF, rng.choice((0, 0, 0, 1, 4)),
                        (h >> 3) & 0xFF, 0, rng.randint(0, 3), 0x10))
        self.binary = rec.tobytes()[:self.POOL]

    def make(self, rng, size, kind):
        if kind == "image":
            return rng.randbytes(size)
        pool = self.text if kind == "text" else self.binary
        out = bytearray()
        while len(out) < size:
            start = rng.randrange(0, len(pool) - 4096)
            piece = pool[start:start + min(size - len(out), len(pool) - start, rng.randint(1 << 16, 1 << 22))]
            perm = list(range(256))
            rng.shuffle(perm)
            out += piece.translate(bytes(perm))
        return bytes(out[:size])

    @staticmethod
    def kind_for(rng, path):
        if path.startswith("Global Scenery/"):
            return "binary"
        # Shares by count that give roughly 30% text, 45% records, 25% images by bytes.
        return rng.choices(("text", "binary", "image"), weights=(30, 45, 25))[0]

    @staticmethod
    def size_for(rng, max_kb):
        # Spread evenly on a log scale from 4 KB to the largest size: many small files, a few
        # large ones, as an installation holds them.
        lo, hi = math.log(4 * 1024), math.log(max(8, max_kb) * 1024)
        return int(math.exp(lo + (hi - lo) * rng.random()))


def seven_zip():
    for name in ("7z", "7zz", "7za"):
        path = shutil.which(name)
        if path:
            return path
    sys.exit("make_sample_discs: no 7z program found (7z, 7zz or 7za)")


class Entry:
    """One installable path with its versions, oldest first; the last is the current one."""

    def __init__(self, path, disc, platform=0, versions=1, gone=False, kb=4, content=None):
        self.path = path            # below the root folder
        self.disc = disc
        self.platform = platform
        self.versions = versions    # number of real versions
        self.gone = gone            # a last "GONE" version follows
        self.kb = kb
        self.content = content      # fixed bytes of the current version, or None

    @property
    def is_global(self):
        return self.path.startswith("Global Scenery/")

    def data(self, rng_seed, version, content=None):
        if self.content is not None and version == self.versions - 1:
            return self.content
        rng = random.Random("%s|%s|%d" % (rng_seed, self.path, version))
        if content is not None and (self.path.startswith("Resources/filler/") or self.is_global):
            return content.make(rng, Content.size_for(rng, self.kb), Content.kind_for(rng, self.path))
        size = max(1, int(self.kb * 1024 * (0.75 + 0.5 * rng.random())))
        if self.path.endswith((".txt", ".dat", ".acf", ".afl")):
            words = [b"vantrel", b"runway", b"heading", b"altitude", b"flaps", b"%d" % version]
            out = bytearray()
            while len(out) < size:
                out += rng.choice(words) + (b"\n" if rng.random() < 0.1 else b" ")
            return bytes(out[:size])
        return rng.randbytes(size)


def build_entries(args):
    d2 = 2 if args.discs >= 2 else 1
    kb, dkb = args.file_kb, args.dsf_kb
    e = [
        Entry("Vantrel-i686", 1, platform=3, content=STAND_IN_PROGRAM),
        Entry("Vantrel.exe", 1, platform=2, kb=kb),
        Entry("Vantrel.app/Contents/MacOS/Vantrel", 1, platform=1, kb=kb),
        Entry("Vantrel-x86_64", 1, platform=6, kb=kb),
        Entry("Airfoils/naca0012.afl", 1, versions=3, kb=kb),
        Entry("Airfoils/naca2412.afl", 1, kb=kb),
        Entry("Instructions/Manual.txt", 1, kb=kb),
        Entry("Instructions/Licence.txt", 1, versions=2, kb=kb),
        Entry("Instructions/empty.txt", 1, content=b""),  # an empty file lands too
        Entry("Resources/default data/earth_nav.dat", 1, versions=2, kb=kb * 2),
        Entry("Resources/bitmaps/intro.png", 1, kb=kb),
        Entry("Resources/plugins/keep.txt", 1, kb=1),
        Entry("Resources/plugins/obsolete/readme.txt", 1, gone=True, kb=1),
        Entry("Resources/plugins/obsolete/deep/old_plugin.xpl", 1, gone=True, kb=kb),
        Entry("Aircraft/General Aviation/Trainer/Trainer.acf", 1, versions=2, kb=kb * 2),
    ]
    for i in range(args.extra_files):
        if args.extra_depth > 3:
            chain = "/".join("level%02d" % d for d in range(4, args.extra_depth + 1))
            folder = "Resources/filler/%03d/%s" % (i // 50, chain)
        else:
            folder = "Resources/filler/%03d" % (i // 100)
        e.append(Entry("%s/file_%05d.bin" % (folder, i), 1, kb=args.extra_kb))
    e.append(Entry("Aircraft/Heavy/Liner/Liner.acf", d2, kb=kb * 2))
    scenery = ["+40-080/+40-080.dsf", "+40-080/+40-075.dsf", "-34+150/-34+151.dsf",
               "+50+000/+51+000.dsf", "+30+130/+35+139.dsf"]
    tiles = [(lat, lon) for lat in range(-50, 60, 10) for lon in range(-170, 180, 10)]
    for i in range(args.extra_dsf):
        lat, lon = tiles[i % len(tiles)]
        lat += (i // len(tiles)) % 10
        scenery.append("%+03d%+04d/%+03d%+04d.dsf" % (lat, lon, lat, lon + 1 + i % 9))
    n_sc = len(scenery) + 1
    scenery_discs = list(range(2, args.discs + 1)) or [1]
    for i, s in enumerate(scenery):
        disc = scenery_discs[i * len(scenery_discs) // n_sc]
        e.append(Entry("Global Scenery/-global terrain-/" + s, disc, versions=2 if i == 0 else 1,
                       kb=dkb))
    e.append(Entry("Global Scenery/-global terrain-/+60+020/+60+020.dsf", scenery_discs[-1],
                   gone=True, kb=dkb))
    return e


def write(path, data, mode=0o644):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)


def make_archive(sevenz, staged, archive):
    os.makedirs(os.path.dirname(archive), exist_ok=True)
    folder, name = os.path.split(staged)
    if archive.endswith(".7z"):
        cmd = [sevenz, "a", "-bd", "-bso0", "-bsp0", "-y", "--", archive, name]
    else:
        cmd = ["zip", "-q", "-X", archive, "--", name]
    subprocess.run(cmd, cwd=folder, check=True)
    os.unlink(staged)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--discs", type=int, default=2)
    ap.add_argument("--file-kb", type=int, default=4)
    ap.add_argument("--dsf-kb", type=int, default=8)
    ap.add_argument("--extra-files", type=int, default=0)
    ap.add_argument("--extra-kb", type=int, default=64)
    ap.add_argument("--extra-depth", type=int, default=3,
                    help="folder depth of the extra files below the copy (3 or more)")
    ap.add_argument("--extra-dsf", type=int, default=0)
    ap.add_argument("--seed", default="vantrel")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--realistic", action="store_true",
                    help="extra files and scenery that compress like real content")
    args = ap.parse_args()
    if args.discs < 1:
        sys.exit("make_sample_discs: --discs must be 1 or more")
    if args.extra_depth < 3:
        sys.exit("make_sample_discs: --extra-depth must be 3 or more")
    sevenz = seven_zip()
    out = os.path.abspath(args.out)
    staging = os.path.join(out, ".staging")
    shutil.rmtree(staging, ignore_errors=True)
    entries = build_entries(args)
    content = Content(args.seed) if args.realistic else None

    lines = ["I", "900 version", "INSTALLER", "", "DIR " + ROOT + "/"]
    jobs = []
    disc = None
    prefix = ""
    for n, ent in enumerate(entries):
        # Scenery records name their paths below a second DIR prefix.
        want = "Global Scenery/" if ent.is_global else ""
        if want != prefix:
            prefix = want
            lines.append("DIR " + ROOT + "/" + prefix)
        rel = ent.path[len(prefix):]
        if ent.disc != disc:
            disc = ent.disc
            # The directory counts discs from 0; the folders and the user count from 1.
            lines.append("DISK %d  the disc that holds the following files" % (disc - 1))
        versions = []
        for v in range(ent.versions):
            data = ent.data(args.seed, v, content)
            versions.append((hashlib.md5(data).hexdigest(), data))
        current_md5, current = versions[-1]
        for md5, data in versions:
            kbytes = (len(data) + 1023) // 1024
            lines.append("FILE 1 %d 0 %d %d %s %s" % (ent.platform, kbytes, kbytes, md5, rel))
        if ent.gone:
            lines.append("FILE 1 %d 0 0 0 GONE %s" % (ent.platform, rel))
        # What an older release left on disk: the version before the current one.
        if ent.gone or ent.versions > 1:
            old = versions[-1][1] if ent.gone else versions[-2][1]
            write(os.path.join(out, "old", ent.path), old)
        if not ent.gone:
            mode = 0o755 if ent.content is STAND_IN_PROGRAM else 0o644
            staged = os.path.join(staging, "%06d" % n, os.path.basename(ent.path))
            write(staged, current, mode)
            suffix = ".7z" if "Global Scenery" in ROOT + "/" + ent.path else ".zip"
            archive = os.path.join(out, "disc%d" % ent.disc, INSTALL_NAME, ROOT,
                                   ent.path + suffix)
            jobs.append((staged, archive))
    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for f in [pool.submit(make_archive, sevenz, s, a) for s, a in jobs]:
            f.result()

    directory = ("\n".join(lines) + "\n").encode()
    for d in range(1, args.discs + 1):
        root = os.path.join(out, "disc%d" % d)
        write(os.path.join(root, "dvd_version.txt"),
              ("I\n900 version\nDVD\n\nVERSION %s\n" % INSTALL_NAME).encode())
        write(os.path.join(staging, "directory.txt"), directory)
        zipped = os.path.join(root, INSTALL_NAME, "directory.txt.zip")
        if os.path.exists(zipped):
            os.unlink(zipped)
        make_archive(sevenz, os.path.join(staging, "directory.txt"), zipped)
    shutil.rmtree(staging, ignore_errors=True)
    print("wrote %d discs, %d entries, to %s" % (args.discs, len(entries), out))


if __name__ == "__main__":
    main()
