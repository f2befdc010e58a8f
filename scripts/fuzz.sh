#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz, replays the checked-in
# corpora, then fuzzes each target for the given seconds (default 20). Fails on
# the first finding; the input that shows it lands in build-fuzz/findings/.
set -euo pipefail
seconds=${1:-20}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
targets=(fuzz_catalogue fuzz_startup_file fuzz_number_conversion fuzz_key_decoder fuzz_window_stack)
declare -A dictionaries=(
    [fuzz_catalogue]=catalogue.dict
    [fuzz_startup_file]=startup.dict
    [fuzz_number_conversion]=number.dict
    [fuzz_key_decoder]=keys.dict
)

# -O2 without NDEBUG: the libraries' asserts stay on, and every sanitizer and
# the coverage instrumentation with them; the inlining of -O2 spares the
# traced comparisons that only repeat a check already made.
cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DVNCONFIG_FUZZ=ON -DVNCONFIG_TESTS=OFF \
    -DVNCONFIG_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g" >/dev/null
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)"

summary=()
for target in "${targets[@]}"; do
    binary="$build/fuzz/$target"
    seeds="$top/fuzz/corpus/$target"
    work="$build/corpus/$target"     # grows from run to run; the checked-in seeds stay as they are
    findings="$build/findings/$target"
    log="$build/logs/$target.log"
    mkdir -p "$work" "$findings" "$build/logs"

    echo "== $target: replaying $(find "$seeds" -type f | wc -l) seeds"
    if ! find "$seeds" -type f -print0 | sort -z | xargs -0 "$binary" >"$log.replay" 2>&1; then
        tail -n 40 "$log.replay"
        echo "FAIL: $target failed on a checked-in seed (log: $log.replay)"
        exit 1
    fi

    echo "== $target: fuzzing for ${seconds}s"
    options=(-max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=4096
             -artifact_prefix="$findings/")
    if [ -n "${dictionaries[$target]:-}" ]; then options+=(-dict="$top/fuzz/dict/${dictionaries[$target]}"); fi
    if ! "$binary" "${options[@]}" "$work" "$seeds" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "FAIL: $target found a fault; inputs in $findings (log: $log)"
        exit 1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
    echo "   $executions executions ($rate a second), no finding"
    summary+=("$(printf '%-24s %12s executions %9s a second' "$target" "$executions" "$rate")")
done

echo "== No findings in ${seconds}s per target:"
printf '   %s\n' "${summary[@]}"
