#!/usr/bin/env bash
# Sets up what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer, makes the test files
# and runs every test. Extra arguments go to ctest (for example -L unit or -R Settings).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" test
"$top/scripts/build.sh" -DKX_SANITIZE=ON -DKX_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
"$top/tests/fixtures/make-fixtures.sh" "$top/build/fixtures"
cd "$top/build"
jobs=$(nproc)
ctest --output-on-failure --timeout 600 -j "$jobs" "$@"
