#!/usr/bin/env bash
# Speed goals of the image operations on a 1024 x 1024 RGB frame (Google Benchmark, mean of five):
#   contrast slider step   one step of the image-operation window's contrast slider    goal: at most 20 ms
#   5 x 5 median           the 5 x 5 median filter of the frame's imaging copy          goal: at most 1 s
#   bench/imageops/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_frame() {
  $PY - <<'PYEOF'
import numpy as np
from multiframe import write

rng = np.random.default_rng(11)
y, x = np.mgrid[0:1024, 0:1024]
base = 128 + 80 * np.sin(x / 23.0)[..., None] * np.cos(y / 31.0)[..., None] * np.array([1.0, 0.7, 0.4])
frame = np.clip(base + rng.normal(0, 12, (1024, 1024, 3)), 0, 255)
write('rgb1024.dcm', np.rint(frame[None]).astype(np.uint8), 8)
PYEOF
}
make_inputs make_frame
cp "$here/../../programfolder/conf.ini" conf.ini # the settings the windows read their texts from

"$build/bin/bench_imageops" rgb1024.dcm --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null > imageops.csv
awk -F, '/_mean"/ { gsub(/"/, "", $1); t[$1] = $3 }
  END {
    step = t["ContrastSliderStep_mean"]; median = t["Median5x5_mean"]
    printf "contrast slider step  %8.2f ms   goal <= 20 ms: %s\n", step, step <= 20 ? "met" : "MISSED"
    printf "5 x 5 median          %8.2f ms   goal <= 1000 ms: %s\n", median, median <= 1000 ? "met" : "MISSED" }' imageops.csv
rm -f imageops.csv
