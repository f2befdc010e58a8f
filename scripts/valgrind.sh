#!/usr/bin/env bash
# Runs the terminal tests once with the editor under valgrind's memcheck, in
# build-valgrind. Every memory error and every block left at exit counts,
# except the terminfo library's own start-up blocks (tests/valgrind/ncurses.supp).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-valgrind"
logs="$build/memcheck"
# The shared C++ runtime, so that memcheck sees its pools given back at exit.
cmake -S "$top" -B "$build" -DVNCONFIG_TESTS=ON -DVNCONFIG_STATIC_RUNTIME=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vnconfig terminal_tests
rm -rf "$logs" && mkdir -p "$logs"

export VNCONFIG_TEST_WRAPPER="valgrind --error-exitcode=99 --leak-check=full --show-leak-kinds=all
    --errors-for-leak-kinds=all --suppressions=$top/tests/valgrind/ncurses.supp --log-file=$logs/vnconfig.%p.log"
export VNCONFIG_TEST_TIMEOUT_SCALE=6
status=0
# The harness's own tests run no editor; the rest each start it at least once.
"$build/tests/terminal/terminal_tests" --gtest_filter='-PtyTerminal.*' --gtest_brief=1 || status=$?

# A run that ends normally must leave nothing behind. One ended by a signal
# (SIGTERM, a crash) dies where it stands, so its blocks are still held, some
# only through pointers into them: there memory errors and blocks lost for
# good count. One the test killed itself when it
# had seen what it wanted (SIGKILL leaves no summary) is judged on its errors.
memory_errors() {
    sed -n '/HEAP SUMMARY/q;p' "$1" | grep -cE '^==[0-9]+== (Invalid|Conditional jump|Use of uninitialised|Syscall param|Mismatched|Source and destination|Argument .* fishy)' || true
}
runs=0
killed=0
dirty=()
for log in "$logs"/vnconfig.*.log; do
    [ -e "$log" ] || continue
    runs=$((runs + 1))
    if grep -q 'ERROR SUMMARY' "$log" && ! grep -q 'Process terminating with default action' "$log"; then
        grep -q 'ERROR SUMMARY: 0 errors' "$log" || dirty+=("$log")
        continue
    fi
    grep -q 'HEAP SUMMARY' "$log" || killed=$((killed + 1))
    lost=$(grep -cE '(definitely|indirectly) lost: [1-9]' "$log" || true)
    [ "$(memory_errors "$log")" -eq 0 ] && [ "$lost" -eq 0 ] || dirty+=("$log")
done
if [ "$runs" -eq 0 ]; then
    echo "memcheck: no run of the editor was checked"
    exit 1
fi
if [ ${#dirty[@]} -gt 0 ]; then
    echo "memcheck found errors in:"
    for log in "${dirty[@]}"; do echo "== $log"; cat "$log"; done
    exit 1
fi
echo "memcheck: $runs runs of the editor ($killed ended by the test), 0 errors"
exit "$status"
