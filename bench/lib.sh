# Shared by the benchmarks' run.sh scripts, which are given BUILD FIXTURES and source this first with
# `. "$(dirname "$0")/../lib.sh"`. It sets `here` (the benchmark's folder), `build` and `PY` (the system Python,
# which imports the fixture scripts' helpers such as multiframe.py), and enters the benchmark's work folder,
# BUILD/bench-NAME after the benchmark's folder.
here=$(cd "$(dirname "$0")" && pwd)
build=$1
PY=/usr/bin/python3
export PYTHONPATH="$here/../../tests/fixtures${PYTHONPATH:+:$PYTHONPATH}"
mkdir -p "$build/bench-$(basename "$here")"
cd "$build/bench-$(basename "$here")"

# make_inputs FUNCTION: makes the benchmark's input files with FUNCTION in the emptied work folder, unless an
# earlier run made them (it leaves the file "made").
make_inputs() {
  [ ! -e made ] || return 0
  rm -rf ./*
  "$1"
  touch made
}

# best COMMAND...: the shortest of five runs in nanoseconds, output thrown away.
best() {
  local min=0 start t
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1
    t=$(( $(date +%s%N) - start ))
    if [ "$min" = 0 ] || [ "$t" -lt "$min" ]; then min=$t; fi
  done
  echo "$min"
}

# make_jpeg96: jpeg96.dcm, 96 frames of 512 x 512 8-bit waves with noise as baseline JPEG (dcmcjpeg +eb).
make_jpeg96() {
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
