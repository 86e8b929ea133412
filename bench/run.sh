#!/usr/bin/env bash
# Builds an optimised tree without sanitizers in build-bench/ and runs every benchmark. Each benchmark
# folder holds a run.sh that is given the build folder and the fixture folder.
#   bench/run.sh [NAME...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh" test
cmake -S "$top" -B "$top/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_SANITIZE=OFF \
  -DKX_BUILD_TESTS=ON -DKX_BUILD_BENCH=ON
cmake --build "$top/build-bench"
"$top/tests/fixtures/make-fixtures.sh" "$top/build-bench/fixtures"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=($(cd "$top/bench" && ls -d */ 2>/dev/null | tr -d /))
for n in "${names[@]}"; do
  echo "== $n"
  bash "$top/bench/$n/run.sh" "$top/build-bench" "$top/build-bench/fixtures"
done
