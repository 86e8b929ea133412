#!/usr/bin/env bash
# Speed goal of the movie exports: for 96 frames of 512 x 512, each movie step (AVI of uncompressed bitmaps,
# AVI of Motion JPEG, Flash movie by jpeg2swf) takes at most the time of the frame series the image window
# writes for it. Best of three runs of bench_export_steps in a copy of the program folder.
#   bench/export/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_frames() {
  $PY - <<'PYEOF'
import numpy as np
from multiframe import write

rng = np.random.default_rng(5)
y, x = np.mgrid[0:512, 0:512]
frames = [np.clip(128 + 90 * np.sin(x / (9.0 + k / 7)) * np.cos(y / 13.0) + rng.normal(0, 6, (512, 512)), 0, 255)
          for k in range(96)]
write('frames.dcm', np.rint(np.array(frames)).astype(np.uint8), 8, 'OT')
PYEOF
}
make_inputs make_frames
rm -rf pf && cp -r "$build/pristine" pf

for run in 1 2 3; do
  "$build/bin/bench_export_steps" pf frames.dcm 2>/dev/null
done | awk '{ if (!($1 in best) || $2 < best[$1]) best[$1] = $2 }
  END {
    series = best["series"]
    printf "frame series   %8.1f ms (96 frames of 512 x 512)\n", series
    n = split("avi-dib avi-mjpeg flash", steps, " ")
    for (i = 1; i <= n; ++i) {
      s = steps[i]
      printf "%-14s %8.1f ms   ratio to the series %5.2f   goal <= 1: %s\n", s, best[s], best[s] / series,
             best[s] <= series ? "met" : "MISSED"
    }
  }'
rm -rf pf
