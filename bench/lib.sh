# Shared by the benchmarks' run.sh scripts: sourced with `. "$(dirname "$0")/../lib.sh"`.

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
