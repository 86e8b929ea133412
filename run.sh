#!/usr/bin/env bash
# Sets up what is missing, builds, and starts KX_Viewer.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/setup.sh" run
"$top/scripts/build.sh"
exec "$top/build/bin/KX_Viewer" "$@"
