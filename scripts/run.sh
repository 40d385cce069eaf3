#!/usr/bin/env bash
# Sets up, builds and starts the front panel on the simulated board.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/src/currentsense --simulate "$@"
