#!/usr/bin/env bash
# Speed goals of the display engine, each measured against its yardstick in the same run:
#   window change   a new window centre on a loaded 16-bit frame of 2048 x 2048 (Google Benchmark, mean
#                   time per change) beside a memcpy of that frame's samples      goal: ratio at most 3
#   first frame     kx_render --info (load a 512 x 512 x 96 frame baseline JPEG file and show frame 1, whole
#                   process) beside dcmj2pnm writing frame 1 as PGM, best of five  goal: ratio at most 1
#   bench/engine/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_frames() {
  $PY - <<'PYEOF'
import numpy as np
from multiframe import write

y, x = np.mgrid[0:2048, 0:2048]
r = np.hypot(x - 1024, y - 1024)
frame = np.where(r < 900, 1000 + 300 * np.sin(x / 37.0) * np.cos(y / 41.0), 0) + np.where((r > 500) & (r < 540), 1500, 0)
write('window.dcm', np.rint(frame[None]).astype(np.uint16), 12, 'CT')
PYEOF
  make_jpeg96
}
make_inputs make_frames

# Window change: mean real times of the two benchmarks, in microseconds.
"$build/bin/bench_engine_window" window.dcm --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null > window.csv
awk -F, '/_mean"/ { gsub(/"/, "", $1); t[$1] = $3 }
  END {
    copy = t["MemcpyOfTheSamples_mean"]; win = t["WindowChange_mean"]; ratio = win / copy
    printf "window change  engine %8.1f us   memcpy %8.1f us   ratio %5.2f   goal <= 3: %s\n", win, copy, ratio,
           ratio <= 3 ? "met" : "MISSED" }' window.csv

"$build/bin/kx_render" jpeg96.dcm --info | grep -q '^Slices=96$' # warms the page cache, checks the file
ours=$(best "$build/bin/kx_render" jpeg96.dcm --info)
theirs=$(best dcmj2pnm jpeg96.dcm frame1.pgm)
awk -v ours="$ours" -v theirs="$theirs" 'BEGIN { ratio = ours / theirs
  printf "first frame    kx_render %6.1f ms   dcmj2pnm %6.1f ms   ratio %5.2f   goal <= 1: %s\n", ours / 1e6,
         theirs / 1e6, ratio, ratio <= 1 ? "met" : "MISSED" }'
rm -f frame1.pgm window.csv
