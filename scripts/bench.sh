#!/usr/bin/env bash
# Builds the benchmarks in build-bench and runs them; arguments go to the
# terminal benchmark (--runs N, --sizes 40,168,501, --burst KEYS). The editor
# measured is the one the package ships: the default build type
# (RelWithDebInfo), installed stripped.
# A missed target is reported, not failed; the script fails only when a
# benchmark cannot run. The shared first-page measurement runs too where it
# is found: VNCONFIG_FIRST_PAGE names its first-page.sh (by default the one
# in ../shared/bench beside the checkout).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-bench"
bash "$top/scripts/install-deps.sh" python3-pyte
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVNCONFIG_BENCH=ON -DVNCONFIG_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target vnconfig reference_frame terminal_bench option_data_bench start_instructions
rm -rf "$build/shipped"
cmake --install "$build" --strip --prefix "$build/shipped" >/dev/null
vnconfig="$build/shipped/bin/vnconfig"

status=0
echo
echo "== Terminal benchmark =="
"$build/bench/terminal_bench" --vnconfig "$vnconfig" "$@" || status=1
echo
echo "== Instructions from the start to a first-key ESC =="
"$build/bench/start_instructions" --vnconfig "$vnconfig" || status=1
echo
echo "== Option data benchmark =="
"$build/bench/option_data_bench" || status=1
first_page=${VNCONFIG_FIRST_PAGE:-$top/../shared/bench/first-page.sh}
echo
if [ -f "$first_page" ]; then
    echo "== First page against the floor ($first_page) =="
    sh "$first_page" "$vnconfig" || status=1
else
    echo "== First page against the floor: skipped, no first-page.sh at $first_page =="
fi
exit $status
