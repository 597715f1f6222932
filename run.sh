#!/usr/bin/env bash
# Installs what is missing, builds the installer and starts it. Without arguments it runs on the
# project's sample discs (made once into the build folder), each mounted read-only at its own
# mount point in a private mount namespace; with arguments it starts the program as it is, on
# the machine's real discs. The first run installs packages and builds for a few minutes; later
# runs skip the package check and the configure step while nothing they depend on changed, so the
# program starts within about two seconds (the build step then only checks that nothing needs
# compiling).
set -euo pipefail
cd "$(dirname "$0")"
BUILD=build/release
STAMP="$BUILD/.run_stamp"
# What the package check and the configure step depend on: the package list and the build
# settings given here. CMake itself re-runs its configure step when a CMakeLists.txt changes.
want="$(cat scripts/deps.sh; echo "Release VT_TESTS=OFF VT_BENCH=OFF")"
want="$(printf '%s' "$want" | sha256sum | cut -d' ' -f1)"
setup() {
  ./scripts/deps.sh
  cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
}
if [ ! -f "$BUILD/CMakeCache.txt" ] || [ "$(cat "$STAMP" 2>/dev/null)" != "$want" ]; then
  echo "run.sh: installing what is missing and building (the first time takes a few minutes)..."
  setup
  rm -f "$STAMP"
fi
# A build that fails after a skipped check (a package removed since) gets the full set-up once;
# a build that still fails is run again with its messages shown.
if ! cmake --build "$BUILD" -j"$(nproc)" --target vantrel_installer >/dev/null 2>&1; then
  if [ -f "$STAMP" ]; then
    rm -f "$STAMP"
    setup
  fi
  cmake --build "$BUILD" -j"$(nproc)" --target vantrel_installer >/dev/null
fi
echo "$want" >"$STAMP"
if [ $# -gt 0 ]; then
  exec "$BUILD/vantrel_installer" "$@"
fi
DISCS="$BUILD/sample_discs"
if [ ! -f "$DISCS/.complete" ]; then
  rm -rf "$DISCS"
  python3 tools/sample_discs/make_sample_discs.py --out "$DISCS" >/dev/null
  touch "$DISCS/.complete"
fi
if ! unshare --map-root-user --mount true 2>/dev/null && ! unshare --mount true 2>/dev/null; then
  echo "run.sh: this kernel refuses private mount namespaces, so the sample discs cannot be"
  echo "mounted; starting on the machine's real discs instead."
  exec "$BUILD/vantrel_installer"
fi
exec ./scripts/run_on_discs.sh "$DISCS" "$BUILD/sample_mounts" "$BUILD/vantrel_installer"
