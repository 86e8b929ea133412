#!/usr/bin/env bash
# Speed and memory goal of the zoom of both programs on a 4096 x 4096 16-bit image (a frame of 32 MiB),
# offscreen: a step of 10 % arriving at 100, 200 and 400 %, its time with the window painted, and the memory the
# program holds for the image at its peak during the step, counted from the program before the load.
#   goal: at most 100 ms a step, memory under 4 times the frame (128 MiB)
# Each step runs in a process of its own. A zoom the program refuses is shown as such.
#   bench/zoom/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_image() {
  $PY - <<'PYEOF'
import numpy as np
from multiframe import write

rng = np.random.default_rng(11)
y, x = np.mgrid[0:4096, 0:4096]
r = np.hypot(x - 2048.0, y - 2300.0)
image = 600 + 2600 * np.exp(-(r / 1700.0) ** 2) + 300 * np.sin(x / 53.0) * np.cos(y / 71.0) + rng.normal(0, 30, (4096, 4096))
write('cr4096.dcm', np.rint(np.clip(image, 0, 4095))[None].astype(np.uint16), 12, 'CR')
PYEOF
}
make_inputs make_image
cp "$here/../../programfolder/conf.ini" conf.ini # the settings the image window reads its texts from

for program in viewer preview; do
  for z in 100 200 400; do
    "$build/bin/bench_zoom_$program" cr4096.dcm $z 2>/dev/null || echo "$program $z 0 0 0 0"
  done
done | awk '{ if ($3 != $2) { printf "%-8s zoom %3d %%   refused (the zoom stays at %d %%)   goal: MISSED\n", $1, $2, $3; next }
             ok = $4 <= 100 && $6 < 128
             printf "%-8s zoom %3d %%   step %7.1f ms   memory %6.1f MiB (held %6.1f)   goal <= 100 ms, < 128 MiB: %s\n",
                    $1, $2, $4, $6, $5, ok ? "met" : "MISSED" }'
