#!/usr/bin/env bash
# Installs the Debian packages this project needs, only those that are missing.
# Usage: scripts/setup.sh build|run|test   (test includes run, run includes build)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
want=${1:-run}
case "$want" in
  build) purposes="build" ;;
  run)   purposes="build run" ;;
  test)  purposes="build run test" ;;
  *) echo "usage: $0 build|run|test" >&2; exit 2 ;;
esac
missing=()
while read -r pkg purpose; do
  case "$pkg" in ''|'#'*) continue ;; esac
  case " $purposes " in *" $purpose "*) ;; *) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done < "$here/packages.txt"
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
