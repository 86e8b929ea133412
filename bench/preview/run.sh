#!/usr/bin/env bash
# Speed goal of KX_Preview's image control:
#   frame stepping   DCMslice through a 96-frame 512 x 512 baseline JPEG file, frame after frame (Google
#                    Benchmark, mean rate of five repetitions)                      goal: 60 frames/s or more
#   bench/preview/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_inputs make_jpeg96

"$build/bin/bench_preview_frames" jpeg96.dcm --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null > frames.csv
# The counter is the last column of the aggregate rows.
awk -F, '/SliceStep.*_mean"/ { rate = $NF }
  END { printf "frame stepping %7.1f frames/s   goal >= 60: %s\n", rate, (rate >= 60 ? "met" : "MISSED") }' frames.csv
rm -f frames.csv
