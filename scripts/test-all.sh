#!/usr/bin/env bash
# Builds everything and runs every test: the sanitizer build, a short fuzzing
# round, the terminal tests under memcheck, then the plain build's tests,
# whose summary closes the run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"

echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash "$top/scripts/sanitize.sh"
echo "== Fuzzing, ${VNCONFIG_FUZZ_SECONDS:-20} s a target"
bash "$top/scripts/fuzz.sh" "${VNCONFIG_FUZZ_SECONDS:-20}"
echo "== Terminal tests with the editor under memcheck"
bash "$top/scripts/valgrind.sh"

echo "== All tests"
jobs=$(nproc)
cmake -S "$top" -B "$top/build" -DVNCONFIG_TESTS=ON >/dev/null
cmake --build "$top/build" -j"$jobs"
ctest --test-dir "$top/build" --output-on-failure -j"$jobs"
