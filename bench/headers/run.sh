#!/usr/bin/env bash
# The header editor's load and the archive import of headers of many valid private elements (made by
# tests/fixtures/privateheader.py): a deflated file of 1.3 million elements, a 10 MB image of 1 million, a 1 MB
# file of 100,000 and one of 249,000, just under the most the editor and the archive read (250,000 elements in
# all). Each load and each import runs in a process of its own, over a program folder of its own with an empty
# archive; its time, the program's peak memory, dcm2xml's and what it came to.
#   goal: at most 30 s and a few hundred MB for each, on any file
#   bench/headers/run.sh BUILD FIXTURES
set -euo pipefail
. "$(dirname "$0")/../lib.sh"

make_files() {
  $PY -m privateheader 1300000 deflated-1300k.dcm deflate
  $PY -m privateheader 1000000 image-1000k.dcm 512
  $PY -m privateheader 100000 private-100k.dcm
  $PY -m privateheader 249000 private-249k.dcm
}
make_inputs make_files
top=$(cd "$here/../.." && pwd)

printf '%-7s %-20s %8s %10s %12s  %s\n' what file seconds "peak MiB" "dcm2xml MiB" result
for file in private-100k.dcm private-249k.dcm image-1000k.dcm deflated-1300k.dcm; do
  for what in editor import; do
    rm -rf folder && mkdir -p folder/images folder/temp
    cp "$here/../../programfolder/conf.ini" folder/
    "$build/buildtools/kx_progfolder" db "$top/programfolder/KX_Viewer.sql" folder/KX_Viewer.s3db
    "$build/bin/kx_bench_headers" folder "$what" "$file" 2>/dev/null |
      awk '{ printf "%-7s %-20s %8s %10s %12s  ", $1, $2, $3, $4, $5; for (i = 6; i <= NF; i++) printf "%s ", $i; print "" }'
  done
done
