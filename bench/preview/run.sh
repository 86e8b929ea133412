#!/usr/bin/env bash
# Speed goal of KX_Preview's image control:
#   frame stepping   DCMslice through a 96-frame 512 x 512 baseline JPEG file, frame after frame (Google
#                    Benchmark, mean rate of five repetitions)                      goal: 60 frames/s or more
#   bench/preview/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_frames() {
  $PY - <<'PYEOF'
import numpy as np
from multiframe import write

rng = np.random.default_rng(3)
y, x = np.mgrid[0:512, 0:512]
frames = [np.clip(128 + 90 * np.sin(x / (9.0 + k / 7)) * np.cos(y / 13.0) + rng.normal(0, 6, (512, 512)), 0, 255)
          for k in range(96)]
write('frames.dcm', np.rint(np.array(frames)).astype(np.uint8), 8, 'OT')
PYEOF
  dcmcjpeg +eb frames.dcm jpeg96.dcm
  rm frames.dcm
}
make_inputs make_frames

"$build/bin/bench_preview_frames" jpeg96.dcm --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null > frames.csv
# The counter is the last column of the aggregate rows.
awk -F, '/SliceStep.*_mean"/ { rate = $NF }
  END { printf "frame stepping %7.1f frames/s   goal >= 60: %s\n", rate, (rate >= 60 ? "met" : "MISSED") }' frames.csv
rm -f frames.csv
