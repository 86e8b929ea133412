#!/usr/bin/env bash
# Configures (once) and builds into build/. Extra arguments go to cmake's configure step.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
launcher=()
# A compiler cache, where the machine has one, makes rebuilds of unchanged units free.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build/build.ninja ] || [ $# -gt 0 ]; then
  cmake -S . -B build -G Ninja "${launcher[@]}" "$@"
fi
cmake --build build
