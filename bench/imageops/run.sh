#!/usr/bin/env bash
# Speed goals of the image operations.
# On a 1024 x 1024 RGB frame shown in an image window (Google Benchmark, mean of five):
#   contrast slider step   one step of the image-operation window's contrast slider    goal: at most 20 ms
#   5 x 5 median           the 5 x 5 median filter of the frame's imaging copy          goal: at most 1 s
# On one SIZE x SIZE RGB frame (IMAGEOPS_SIZE, 6000 unless set), every operation against its counterpart in
# scipy.ndimage (numpy for the turns, swaps and tables), the shorter of IMAGEOPS_RUNS runs (1 unless set):
#   goal: no operation slower than its counterpart.
#   bench/imageops/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
size=${IMAGEOPS_SIZE:-6000}
runs=${IMAGEOPS_RUNS:-1}

make_frames() {
  SIZE=$size $PY - <<'PYEOF'
import os
import numpy as np
from multiframe import write

def frame(n, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:n, 0:n]
    base = 128 + 80 * np.sin(x / 23.0)[..., None] * np.cos(y / 31.0)[..., None] * np.array([1.0, 0.7, 0.4])
    return np.rint(np.clip(base + rng.normal(0, 12, (n, n, 3)), 0, 255)).astype(np.uint8)

write('rgb1024.dcm', frame(1024, 11)[None], 8)
n = int(os.environ['SIZE'])
big = frame(n, 12)
with open('frame.ppm', 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (n, n))
    f.write(big.tobytes())
PYEOF
}
make_inputs make_frames
cp "$here/../../programfolder/conf.ini" conf.ini # the settings the windows read their texts from

"$build/bin/bench_imageops" rgb1024.dcm --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null > imageops.csv
awk -F, '/_mean"/ { gsub(/"/, "", $1); t[$1] = $3 }
  END {
    step = t["ContrastSliderStep_mean"]; median = t["Median5x5_mean"]
    printf "contrast slider step  %8.2f ms   goal <= 20 ms: %s\n", step, step <= 20 ? "met" : "MISSED"
    printf "5 x 5 median          %8.2f ms   goal <= 1000 ms: %s\n", median, median <= 1000 ? "met" : "MISSED" }' imageops.csv
rm -f imageops.csv

"$build/bin/bench_operations" frame.ppm "$runs" > kx.csv
$PY "$here/scipy_ops.py" frame.ppm "$runs" > scipy.csv
echo "every operation on one ${size} x ${size} RGB frame (ms):"
join -t, <(sort -t, -k1,1 kx.csv) <(sort -t, -k1,1 scipy.csv) | sort -t, -k1,1n |
  awk -F, '{ if ($3 == "-") printf "  %2d  %10.1f  %10s\n", $1, $2, "-";
             else { printf "  %2d  %10.1f  %10.1f  %-26s %s\n", $1, $2, $3, $4, $2 <= $3 ? "met" : "SLOWER"; if ($2 > $3) slower++ } }
       END { printf "goal: no operation slower than its counterpart: %s\n", slower ? "MISSED" : "met" }'
rm -f kx.csv scipy.csv
