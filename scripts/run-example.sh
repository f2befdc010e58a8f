#!/usr/bin/env bash
# Builds the editor and starts it on a scratch copy of the bundled example.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DVNCONFIG_TESTS=OFF >/dev/null
cmake --build "$top/build" --target vnconfig -j"$(nproc)"
scratch=$(mktemp -d)
cp "$top/examples/Vnconfig.dat" "$top/examples/Startup.bbs" "$scratch/"
echo "Editing the example in $scratch"
cd "$scratch"
status=0
"$top/build/vnconfig" "$@" || status=$?
echo "vnconfig ended with exit code $status; the files are in $scratch"
exit "$status"
