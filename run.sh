#!/usr/bin/env bash
# Installs what is missing, builds the installer and starts it on the project's sample discs.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
BUILD=build/release
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVT_TESTS=OFF -DVT_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target vantrel_installer >/dev/null
exec "$BUILD/vantrel_installer" "$@"
