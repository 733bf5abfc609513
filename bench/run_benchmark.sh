#!/usr/bin/env bash
# Times trivexa on a synthetic file set held in the page cache.
#
#   bench/run_benchmark.sh [TRIOS [SNPS]]      (default 3000 trios x 200000 SNPs)
#
# Builds a Release tree (BENCH_BUILD, default build-bench), writes the file set into a temporary
# folder (under TMPDIR), times "-pc3", "-pc1" and "-pc3 -cepg" with hyperfine when it is installed,
# else with /usr/bin/time (best of BENCH_RUNS runs, default 3), and, when plink1.9 is installed,
# PLINK subsetting the same cases as a reference. Prints each command's peak memory.
set -euo pipefail

trios=${1:-3000}
snps=${2:-200000}
runs=${BENCH_RUNS:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRIVEXA_TESTS=OFF >/dev/null
cmake --build "$build" --target trivexa make_bench_data -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
trivexa=$build/trivexa

work=$(mktemp -d "${TMPDIR:-/tmp}/trivexa-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "Writing $trios trios x $snps SNPs ..."
start=$(date +%s.%N)
"$build/bench/make_bench_data" in "$trios" "$snps"
echo "  done in $(echo "$(date +%s.%N) - $start" | bc) s; in.bed is $(stat -c %s in.bed) bytes"
cat in.bed in.bim in.fam >/dev/null  # into the page cache

# Every run starts without its outputs: truncating a large old output costs the file system time that
# belongs to no program.
outputs=(pc3 pc1 pc3cepg)
names=("trivexa -pc3" "trivexa -pc1" "trivexa -pc3 -cepg")
commands=("$trivexa -i in.bed -o pc3 -pc3 -so"
          "$trivexa -i in.bed -o pc1 -pc1 -so"
          "$trivexa -i in.bed -o pc3cepg -pc3 -cepg -so")
if command -v plink1.9 >/dev/null; then
    outputs+=(plink_subset)
    names+=("plink1.9 --keep --make-bed")
    commands+=("plink1.9 --bfile in --keep in.cases.txt --make-bed --out plink_subset --silent")
fi

# Each command once for its peak memory (and as a warm-up).
echo
printf '%-30s %12s\n' "command" "peak memory"
for i in "${!commands[@]}"; do
    rm -f "${outputs[$i]}".*
    peak=$(/usr/bin/time -f '%M' ${commands[$i]} 2>&1 >/dev/null | tail -1)
    printf '%-30s %9s KB\n' "${names[$i]}" "$peak"
done
echo

if command -v hyperfine >/dev/null; then
    args=()
    for i in "${!commands[@]}"; do
        args+=(-n "${names[$i]}" --prepare "rm -f ${outputs[$i]}.*" "${commands[$i]}")
    done
    hyperfine --warmup 1 --runs "$runs" "${args[@]}"
else
    printf '%-30s %10s  (best of %s runs, wall clock)\n' "command" "time" "$runs"
    for i in "${!commands[@]}"; do
        best=
        for ((r = 0; r < runs; ++r)); do
            rm -f "${outputs[$i]}".*
            t=$(/usr/bin/time -f '%e' ${commands[$i]} 2>&1 >/dev/null | tail -1)
            if [[ -z $best ]] || (($(echo "$t < $best" | bc))); then best=$t; fi
        done
        printf '%-30s %8s s\n' "${names[$i]}" "$best"
    done
fi
