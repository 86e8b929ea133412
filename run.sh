#!/usr/bin/env bash
# Sets up what is missing, builds, and starts KX_Viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" run
# The programs and the helpers they run, without the tests and the probes (a build made by test.sh keeps those
# it made, and its sanitizers).
"$top/scripts/build.sh" -DKX_BUILD_TESTS=OFF
# A build made by test.sh carries AddressSanitizer: leaks of the desktop libraries at exit are not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
exec "$top/build/bin/KX_Viewer" "$@"
