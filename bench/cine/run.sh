#!/usr/bin/env bash
# Speed goal of the cine players of both programs, at top speed, offscreen (KX_Viewer's in its main window, which
# opens the file as the user does):
#   tick     the player's timer tick called back to back, each frame shown and painted   goal: 60 frames/s or more
#   played   the frames the player shows on its own timer (its interval has a floor of 16 ms, as a window timer
#            at the system tick), and how often the picture is painted meanwhile          shown for reference
# on a 640 x 480 RGB loop of 40 frames and a 1024 x 1024 16-bit loop of 20 frames, uncompressed.
#   bench/cine/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_loops() {
  $PY - <<'PYEOF'
import numpy as np
from multiframe import write

rng = np.random.default_rng(7)
y, x = np.mgrid[0:480, 0:640]
rgb = []
for k in range(40):
    base = 110 + 80 * np.sin(x / (11.0 + k / 5))[..., None] * np.cos(y / 17.0)[..., None] * np.array([1.0, 0.8, 0.6])
    rgb.append(np.clip(base + rng.normal(0, 10, (480, 640, 3)), 0, 255))
write('rgb640.dcm', np.rint(np.array(rgb)).astype(np.uint8), 8, 'US')
y, x = np.mgrid[0:1024, 0:1024]
grey = [np.clip(2000 + 1500 * np.sin(x / (23.0 + k)) * np.cos(y / 29.0) + rng.normal(0, 40, (1024, 1024)), 0, 4095)
        for k in range(20)]
write('grey1024.dcm', np.rint(np.array(grey)).astype(np.uint16), 12, 'XA')
PYEOF
}
make_inputs make_loops

{ "$build/bin/bench_cine_viewer" rgb640.dcm grey1024.dcm 2>/dev/null
  "$build/bin/bench_cine_preview" rgb640.dcm grey1024.dcm 2>/dev/null; } |
  awk '{ printf "%-8s %-13s tick %7.1f frames/s   played %7.1f frames/s, painted %7.1f/s   goal tick >= 60: %s\n",
                $1, $2, $3, $4, $5, ($3 >= 60 ? "met" : "MISSED") }'
