#!/usr/bin/env bash
# The main job on sample data. Until the encoder and decoder land this runs the
# package-format round trip; it is replaced by a real build-and-apply.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
echo "Nothing more to run yet: the package round trip arrives with the package library."
