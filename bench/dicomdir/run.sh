#!/usr/bin/env bash
# Reading DICOMDIRs of 2,500 and 10,000 patients (one study, series and image each: 10,000 and 40,000 records),
# as a DVD of thin-slice studies holds them: dcmdirreader writing the XML, and KX_Viewer's DICOMDIR browser from
# the command to the tree on screen (the reader, the XML and the tree), best of five. Each DICOMDIR is dcmmkdir's
# over one small CT, its four records repeated by pydicom for every patient (dcmmkdir itself takes minutes over
# thousands of patients); the images are not there, and neither the reader nor the tree opens them.
# Goal: the time grows with the records, no faster: 10,000 patients take at most five times as long as 2,500.
#   bench/dicomdir/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_dicomdirs() {
  mkdir -p one
  $PY - <<'PYEOF'
import pydicom
ds = pydicom.dcmread("/usr/lib/python3/dist-packages/pydicom/data/test_files/CT_small.dcm")
ds.Rows = ds.Columns = 8
ds.PixelData = bytes(8 * 8 * 2)
ds.save_as("one/IM0001")
PYEOF
  (cd one && dcmmkdir +D DICOMDIR -Nxc -W +I IM0001)
  for n in 2500 10000; do
    mkdir -p "p$n"
    $PY - "$n" <<'PYEOF'
import copy
import sys
import pydicom
from pydicom.sequence import Sequence
import dicomdirlinks

n = int(sys.argv[1])
ds = pydicom.dcmread("one/DICOMDIR")
template = list(ds.DirectoryRecordSequence)
assert [r.DirectoryRecordType for r in template] == ["PATIENT", "STUDY", "SERIES", "IMAGE"]
records = []
for i in range(n):
    patient, study, series, image = (copy.deepcopy(r) for r in template)
    patient.PatientName = f"Patient^{i:05d}"
    patient.PatientID = f"KX{i:05d}"
    study.StudyInstanceUID = f"1.2.826.0.1.3680043.8.1055.1.{i}.1"
    series.SeriesInstanceUID = f"1.2.826.0.1.3680043.8.1055.1.{i}.2"
    image.ReferencedSOPInstanceUIDInFile = f"1.2.826.0.1.3680043.8.1055.1.{i}.3"
    image.ReferencedFileID = [f"P{i // 1000:03d}", f"IM{i % 1000:04d}"]
    records += [patient, study, series, image]
ds.DirectoryRecordSequence = Sequence(records)
# Record 4i is patient i: its next is patient i + 1, below it its study, series and image.
links = [(4 * (k // 4 + 1) if k % 4 == 0 and k // 4 + 1 < n else None, k + 1 if k % 4 < 3 else None)
         for k in range(len(records))]
dicomdirlinks.save(ds, records, links, (0, 4 * (n - 1)), f"p{n}/DICOMDIR")
PYEOF
  done
}
make_inputs make_dicomdirs

rm -f times
mkdir -p pf
cp -r "$build/bin/." pf/
for n in 2500 10000; do
  "$build/bin/dcmdirreader" "p$n/DICOMDIR" "p$n.xml"
  patients=$(grep -c '<patient ' "p$n.xml")
  [ "$patients" = "$n" ] || { echo "p$n: $patients patients in the XML" >&2; exit 1; }
  reader=$(best "$build/bin/dcmdirreader" "p$n/DICOMDIR" "p$n.xml")
  browser=1e12
  for _ in 1 2 3 4 5; do
    line=$("$build/bin/bench_dicomdir_browser" pf "p$n/DICOMDIR")
    set -- $line
    [ "$2" = "$n" ] || { echo "p$n: the browser shows $2 patients" >&2; exit 1; }
    browser=$(awk -v a="$browser" -v b="$4" 'BEGIN { print (b < a ? b : a) }')
  done
  printf '%6d patients  %6d records  dcmdirreader %9.1f ms  browser %9.1f ms\n' "$n" $((4 * n)) \
    "$(awk -v t="$reader" 'BEGIN { print t / 1e6 }')" "$browser"
  echo "$n $reader $browser" >> times
done
awk '{ r[NR] = $2; b[NR] = $3 }
  END { rr = r[2] / r[1]; br = b[2] / b[1]
        printf "10,000 / 2,500 patients: dcmdirreader x %.1f  browser x %.1f   goal <= 5: %s\n", rr, br,
               rr <= 5 && br <= 5 ? "met" : "MISSED" }' times
rm -f times p*.xml
