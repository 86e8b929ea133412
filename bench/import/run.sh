#!/usr/bin/env bash
# Imports 1,000 small DICOM files (the CT test image under new SOP Instance UIDs) into two empty archives: one
# after the other, then with the header conversions in a pool of processes (one per core).
#   bench/import/run.sh BUILD FIXTURES
set -euo pipefail
build=$1 fixtures=$2
top=$(cd "$(dirname "$0")/../.." && pwd)
work=$build/bench-import
rm -rf "$work"
mkdir -p "$work/files"
for run in serial parallel; do
  mkdir -p "$work/$run/images" "$work/$run/temp"
  cp "$build/bin/conf.ini" "$work/$run/"
  "$build/buildtools/kx_progfolder" db "$top/programfolder/KX_Viewer.sql" "$work/$run/KX_Viewer.s3db"
done
/usr/bin/python3 - "$fixtures/archive/ct.dcm" "$work/files" <<'PY'
import sys
import pydicom
from pydicom.uid import generate_uid
source, out = sys.argv[1], sys.argv[2]
ds = pydicom.dcmread(source)
for i in range(1000):
    uid = generate_uid()
    ds.SOPInstanceUID = uid
    ds.file_meta.MediaStorageSOPInstanceUID = uid
    ds.save_as(f"{out}/img{i:04d}.dcm")
PY
"$build/bin/kx_bench_import" "$work/serial" "$work/parallel" "$work/files"/*.dcm
