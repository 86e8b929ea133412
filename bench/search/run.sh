#!/usr/bin/env bash
# The archive search: two filters ("~" on the patient's name, "=" on the modality) over 10,000 archived images,
# each with the header rows of a real CT. Goal: under 1 s.
#   bench/search/run.sh BUILD FIXTURES
set -euo pipefail
build=$1
fixtures=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$build/bin/." "$work/pf"
"$build/bin/kx_bench_search" "$work/pf" "$fixtures/search/IMG3" 10000
