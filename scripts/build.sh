#!/usr/bin/env bash
# Configures and builds one build folder: scripts/build.sh DIR [cmake options...]
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$1"; shift
# New folders are built with Ninja; a folder made earlier keeps its generator.
generator=()
if [ ! -f "$top/$dir/CMakeCache.txt" ]; then generator=(-G Ninja); fi
cmake -S "$top" -B "$top/$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$top/$dir" -j "$(nproc)"
