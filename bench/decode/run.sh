#!/usr/bin/env bash
# Whole-file decoding of a large multi-frame image (100 CT-like frames of 512 x 512, 12 bits stored in 16):
# kx_decode FILE 0 (every frame, written out) beside the independent decoder on the same file, whole
# processes, best of five runs each:
#   lossless JPEG  kx_decode   vs dcmdjpeg          goal: ratio at most 0.5
#   RLE            kx_decode   vs dcmdrle           goal: ratio at most 0.5
#   JPEG 2000      kx_decode   vs opj_decompress    goal: ratio at most 1 (opj_decompress on the frames'
#                                                   code streams, cut out of the same file)
#   bench/decode/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_ct() {
  $PY - <<'EOF'
import numpy as np
from multiframe import write

rng = np.random.default_rng(5)
n, rows, cols = 100, 512, 512
y, x = np.mgrid[0:rows, 0:cols]
r = np.hypot(x - cols / 2, y - rows / 2)
frames = []
for k in range(n):
    body = np.where(r < 200 + 20 * np.sin(k / 9), 1000 + 60 * np.sin(x / 17.0 + k / 5) * np.cos(y / 23.0), 0)
    bone = np.where((r > 120) & (r < 135), 1800, 0)
    frames.append(np.clip(body + bone + rng.normal(0, 15, (rows, cols)), 0, 4095))
write('ct.dcm', np.rint(np.array(frames)).astype(np.uint16), 12, 'CT')
EOF
  dcmcjpeg +e1 ct.dcm ct_ljpeg.dcm
  dcmcrle ct.dcm ct_rle.dcm
  gdcmconv --j2k ct.dcm ct_j2k.dcm
  mkdir -p j2k opj
  $PY - <<'EOF'
import pydicom
from pydicom.encaps import generate_pixel_data_frame
ds = pydicom.dcmread('ct_j2k.dcm')
for k, stream in enumerate(generate_pixel_data_frame(ds.PixelData, int(ds.NumberOfFrames)), 1):
    open(f'j2k/frame{k:03d}.j2k', 'wb').write(stream)
EOF
}
make_inputs make_ct

# report NAME OURS THEIRS THEIR-NAME GOAL
report() {
  awk -v name="$1" -v ours="$2" -v theirs="$3" -v who="$4" -v goal="$5" 'BEGIN {
    ratio = ours / theirs
    printf "%-14s kx_decode %6.3f s   %-15s %6.3f s   ratio %5.3f   goal <= %s: %s\n", name, ours / 1e9, who,
           theirs / 1e9, ratio, goal, ratio <= goal ? "met" : "MISSED" }'
}

kx="$build/bin/kx_decode"
"$kx" ct_ljpeg.dcm 0 out.raw > /dev/null   # warm the page cache and check that it decodes
report "lossless JPEG" "$(best "$kx" ct_ljpeg.dcm 0 out.raw)" "$(best dcmdjpeg ct_ljpeg.dcm out.dcm)" dcmdjpeg 0.5
"$kx" ct_rle.dcm 0 out.raw > /dev/null
report "RLE" "$(best "$kx" ct_rle.dcm 0 out.raw)" "$(best dcmdrle ct_rle.dcm out.dcm)" dcmdrle 0.5
"$kx" ct_j2k.dcm 0 out.raw > /dev/null
report "JPEG 2000" "$(best "$kx" ct_j2k.dcm 0 out.raw)" \
  "$(best opj_decompress -ImgDir j2k -OutFor raw -OutDir opj -quiet)" opj_decompress 1
rm -f out.raw out.dcm opj/*
