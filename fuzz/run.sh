#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) from the
# tool's own sources and runs each of them for a while.
#
#   fuzz/run.sh [SECONDS [TARGET ...]]    default 12 seconds each, every target in turn
#
# FUZZ_BUILD (default build-fuzz) holds objects, binaries, the growing corpus of each target and any
# input that broke an invariant (FUZZ_BUILD/findings/TARGET-*); the committed seeds in fuzz/corpus/ are
# only read. Each target works in a folder of its own under FUZZ_WORK (default FUZZ_BUILD/work; a
# memory file system such as /dev/shm is faster); a target that stops on a finding leaves its folder
# there. FUZZ_JOBS compiles at once (default 8), FUZZ_PARALLEL targets run at once (default 1).
# CLANGXX names the compiler (default clang++-14, else clang++). Exit status 1 when a target failed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD:-$root/build-fuzz}
compile_jobs=${FUZZ_JOBS:-8}
parallel=${FUZZ_PARALLEL:-1}
work=${FUZZ_WORK:-$build/work}
seconds=${1:-12}
shift || true
all_targets=(family_file snp_map proband_file parameter_file whole_run)
targets=("$@")
((${#targets[@]} > 0)) || targets=("${all_targets[@]}")

cxx=${CLANGXX:-}
if [[ -z $cxx ]]; then
    if command -v clang++-14 >/dev/null; then cxx=clang++-14; else cxx=clang++; fi
fi
flags=(-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all
       -Wall -Wextra -I"$root/src")

rm -rf "$build/obj"
mkdir -p "$build/obj" "$build/findings" "$work"
echo "== building with $cxx"
# The tool's sources without its entry point (and without the association engine, a program of its
# own), instrumented for coverage, and the harness support.
sources=()
while IFS= read -r file; do sources+=("$file"); done < <(find "$root/src" -name '*.cpp' ! -path '*/app/main.cpp' ! -path '*/assoc/*' | sort)
sources+=("$root/fuzz/harness.cpp")
objects=()
for source in "${sources[@]}"; do
    object=$build/obj/$(echo "${source#"$root"/}" | tr / _).o
    objects+=("$object")
    "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$source" -o "$object" &
    if (($(jobs -rp | wc -l) >= compile_jobs)); then wait -n; fi
done
wait
for object in "${objects[@]}"; do
    [[ -e $object ]] || { echo "not built: $object" >&2; exit 1; }
done
for target in "${targets[@]}"; do
    "$cxx" "${flags[@]}" -fsanitize=fuzzer "$root/fuzz/${target}_fuzzer.cpp" "${objects[@]}" -o "$build/${target}_fuzzer"
done

failed=0
run_target() {
    local target=$1
    mkdir -p "$build/corpus/$target"
    echo "== $target: $seconds s"
    if TMPDIR=$work "$build/${target}_fuzzer" "$build/corpus/$target" "$root/fuzz/corpus/$target" -max_total_time="$seconds" \
        -max_len=4096 -timeout=10 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
        >"$build/$target.log" 2>&1; then
        echo "   $target: $(grep -h 'stat::number_of_executed_units' "$build/$target.log" | awk '{print $2}') runs, no finding"
    else
        echo "   $target: FAILED, see $build/$target.log"
        tail -n 30 "$build/$target.log"
        return 1
    fi
}
running=0
pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
    running=$((running + 1))
    if ((running >= parallel)); then
        wait "${pids[0]}" || failed=1
        pids=("${pids[@]:1}")
        running=$((running - 1))
    fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
