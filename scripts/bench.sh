#!/usr/bin/env bash
# Builds a Release tree in build-bench and runs both benchmarks; arguments go
# to the terminal benchmark (--runs N, --sizes 40,168,501, --burst KEYS).
# A missed target is reported, not failed; the script fails only when a
# benchmark cannot run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVNCONFIG_BENCH=ON -DVNCONFIG_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vnconfig reference_frame terminal_bench option_data_bench

status=0
echo
echo "== Terminal benchmark =="
"$build/bench/terminal_bench" "$@" || status=1
echo
echo "== Option data benchmark =="
"$build/bench/option_data_bench" || status=1
exit $status
