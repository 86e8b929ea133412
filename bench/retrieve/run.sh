#!/usr/bin/env bash
# Retrieve from a local PACS (dcmqrscp on 127.0.0.1): a study of a 300-image series and a 1-image series. The
# network window (kx_netwin) retrieves the big series alone, then the whole study; each against one movescu at
# the same level. Reports the times and the ratio window / movescu (goal: at most 2), and how long the window's
# automatic search took to list the 300 images.
#   bench/retrieve/run.sh BUILD FIXTURES [IMAGES]
set -euo pipefail
fixtures=$(cd "$2" && pwd)
. "$(dirname "$0")/../lib.sh"
count=${3:-300}
work=$(pwd)
rm -rf pacs files pf out
mkdir -p pacs/KXARCHIVE files out

# The study: `count` images of one series and one image of a second series, all of patient PR1.
$PY - "$fixtures/net/alpha1.dcm" files "$count" <<'PY'
import sys
import pydicom
from pydicom.uid import generate_uid
source, out, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
ds = pydicom.dcmread(source)
ds.PatientID = "PR1"
ds.StudyInstanceUID = generate_uid()
big, small = generate_uid(), generate_uid()
for i in range(count + 1):
    ds.SeriesInstanceUID = big if i < count else small
    ds.SeriesNumber = 1 if i < count else 2
    ds.InstanceNumber = i + 1
    uid = generate_uid()
    ds.SOPInstanceUID = uid
    ds.file_meta.MediaStorageSOPInstanceUID = uid
    ds.save_as(f"{out}/img{i:04d}.dcm")
print(ds.StudyInstanceUID, big, file=open(f"{out}/../uids", "w"))
PY
read -r study series < uids

ports=$($PY -c 'import socket
s=[socket.socket() for _ in range(2)]
[x.bind(("127.0.0.1", 0)) for x in s]
print(*[x.getsockname()[1] for x in s])')
read -r port moveport <<< "$ports"
cat > pacs/dcmqrscp.cfg <<EOF
NetworkTCPPort = $port
MaxPDUSize = 16384
MaxAssociations = 16
HostTable BEGIN
kxmove = (KXMOVE, localhost, $moveport)
HostTable END
VendorTable BEGIN
VendorTable END
AETable BEGIN
KXARCHIVE $work/pacs/KXARCHIVE RW (1000, 4096mb) ANY
AETable END
EOF
# The peer listens on the loopback interface only, where the test build has the library that sees to it.
preload=$build/tests/kx_loopback_bind.so
[ -e "$preload" ] && export LD_PRELOAD=$preload ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0
timeout 1200 dcmqrscp -c pacs/dcmqrscp.cfg "$port" > pacs/log 2>&1 &
pacs=$!
trap 'kill $pacs 2>/dev/null || true' EXIT
for _ in $(seq 100); do (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null && break; sleep 0.1; done
storescu -aec KXARCHIVE 127.0.0.1 "$port" files/img*.dcm

# The window's program folder, its query and retrieve settings pointed at the PACS.
cp -r "$build/bin/." pf
$PY - pf/conf.ini "$port" "$moveport" <<'PY'
import sys
path, port, moveport = sys.argv[1], sys.argv[2], sys.argv[3]
values = {"peer": "127.0.0.1", "port-number": port, "aec": "KXARCHIVE", "aet": "KXMOVE", "port": moveport,
          "output-directory": "retrieved"}
lines, section = [], ""
for line in open(path, encoding="utf-8").read().split("\n"):
    if line.startswith("["):
        section = line
    key = line.split("=", 1)[0]
    if section == "[Movescu]" and key in values:
        line = key + "=" + values[key]
    if section == "[LocalDB]" and key == "localdb-index-images-remote":
        line = key + "=0"
    lines.append(line)
open(path, "w", encoding="utf-8").write("\n".join(lines))
PY

ms() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
movescu_at() { # LEVEL KEY...
  rm -rf out && mkdir out
  local start
  start=$(date +%s%N)
  movescu -S -aet KXMOVE -aec KXARCHIVE +P "$moveport" -od out -k 0008,0052="$1" -k 0010,0020=PR1 \
    "${@:2}" 127.0.0.1 "$port" > /dev/null 2>&1
  echo "$(ms "$start") $(ls out | wc -l)"
}
window_at() { # ARGS...
  rm -rf pf/retrieved && mkdir pf/retrieved
  QT_QPA_PLATFORM=offscreen "$build/bin/kx_netwin" pf retrieve "$@" PatientID=PR1 2> window.err > window.out || true
  local search retrieve
  search=$(sed -n 's/^TIME search //p' window.err)
  retrieve=$(sed -n 's/^TIME retrieve //p' window.err)
  echo "$retrieve $(ls pf/retrieved | wc -l) $search"
}
report() { # LEVEL MOVESCU WINDOW
  read -r tm nm <<< "$2"
  read -r tw nw ts <<< "$3"
  echo "$1: movescu $tm ms ($nm files), window $tw ms ($nw files), ratio $($PY -c "print(round($tw / max($tm, 1), 2))")"
  [ -n "${ts:-}" ] && echo "  the window listed $count + 1 images in $ts ms"
  return 0
}
report series "$(movescu_at SERIES -k 0020,000D="$study" -k 0020,000E="$series")" "$(window_at --series="$series")"
report study "$(movescu_at STUDY -k 0020,000D="$study")" "$(window_at)"
