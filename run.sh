#!/usr/bin/env bash
# Installs what is missing, builds the installer and starts it. Without arguments it runs on the
# project's sample discs (made once into the build folder), each mounted read-only at its own
# mount point in a private mount namespace; with arguments it starts the program as it is, on
# the machine's real discs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD=build/release
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vantrel_installer >/dev/null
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
