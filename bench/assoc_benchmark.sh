#!/usr/bin/env bash
# Times trivexa-assoc, the association engine, against plink1.9 --tdt on the input of the same study:
#
#   bench/assoc_benchmark.sh [--runs N] [TRIOS SNPS]
#
# Default size: 3,000 trios x 1,000,000 SNPs (a 750 MB .bed in, 3 GB of -pc3 output). Rows: PLINK's
# TDT on the study; the pseudocontrols (trivexa -pc3 -info); trivexa-assoc on them at the default
# threads and at one thread, writing every SNP's CHISQ, P, BETA, SE (the table; the plots, drawn by
# R, are left out: Rscript is kept off the PATH of the timed runs). Every time is the median of N runs
# (default 3; BENCH_RUNS sets it too); peak memory is the largest resident size of those runs. Builds
# a Release tree in BENCH_BUILD (default build-bench) and works in a temporary folder under TMPDIR.
set -euo pipefail

runs=${BENCH_RUNS:-3}
sizes=()
while (($# > 0)); do
    case $1 in
    --runs) runs=$2; shift ;;
    *) sizes+=("$1") ;;
    esac
    shift
done
trios=${sizes[0]:-3000}
snps=${sizes[1]:-1000000}

if ! command -v plink1.9 >/dev/null; then
    echo "assoc benchmark: skipped, plink1.9 is not installed"
    exit 0
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRIVEXA_TESTS=OFF >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" --target trivexa trivexa-assoc make_bench_data -j $((jobs < 8 ? jobs : 8)) >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/trivexa-assoc-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir bare
"$build/bench/make_bench_data" study "$trios" "$snps" >/dev/null

declare -A seconds memory
# timed NAME COMMAND...: the median time and the peak memory of `runs` runs.
timed() {
    local name=$1 k times=() peak=0
    shift
    for ((k = 0; k < runs; k++)); do
        rm -f out.* tdt.*
        [[ $name == "trivexa -pc3"* ]] && rm -f pc.*
        /usr/bin/time -f "%e %M" -o time.out "$@" >/dev/null 2>&1
        read -r t m <time.out
        times+=("$t")
        ((m > peak)) && peak=$m
    done
    seconds[$name]=$(printf '%s\n' "${times[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.3f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
    memory[$name]=$peak
}

timed "plink1.9 --tdt" plink1.9 --bfile study --tdt --out tdt
timed "trivexa -pc3 -info" "$build/trivexa" -i study.bed -o pc -pc3 -info pc.info -so
timed "trivexa-assoc, default threads" env PATH="$work/bare" "$build/trivexa-assoc" pc out --info pc.info
timed "trivexa-assoc, 1 thread" env PATH="$work/bare" "$build/trivexa-assoc" pc out --info pc.info --threads 1

plink=${seconds["plink1.9 --tdt"]}
echo "trivexa-assoc against plink1.9 --tdt: $trios trios x $snps SNPs, -pc3, median of $runs runs, $(nproc) CPUs"
printf '%-34s %10s %10s %12s\n' "run" "seconds" "÷ PLINK" "peak MB"
for name in "plink1.9 --tdt" "trivexa -pc3 -info" "trivexa-assoc, default threads" "trivexa-assoc, 1 thread"; do
    printf '%-34s %10s %10s %12s\n' "$name" "${seconds[$name]}" "$(echo "scale=3; ${seconds[$name]} / $plink" | bc)" \
        "$(echo "scale=1; ${memory[$name]} / 1024" | bc)"
done
both=$(echo "${seconds["trivexa -pc3 -info"]} + ${seconds["trivexa-assoc, default threads"]}" | bc)
printf '%-34s %10s %10s\n' "pseudocontrols + analysis" "$both" "$(echo "scale=3; $both / $plink" | bc)"

status=0
check() {
    local verdict=ok
    (($(echo "$2 > $3" | bc))) && verdict=MISSED && status=1
    printf '  %-62s %8s  %s\n' "$1" "$2" "$verdict"
}
check "trivexa-assoc, default threads vs plink1.9 --tdt (ratio <= 0.25)" \
    "$(echo "scale=3; ${seconds["trivexa-assoc, default threads"]} / $plink" | bc)" 0.25
check "trivexa-assoc, 1 thread vs plink1.9 --tdt (ratio <= 1.0)" \
    "$(echo "scale=3; ${seconds["trivexa-assoc, 1 thread"]} / $plink" | bc)" 1.0
check "trivexa-assoc: peak memory (MB <= 100)" \
    "$(echo "scale=1; ${memory["trivexa-assoc, default threads"]} / 1024" | bc)" 100
check "pseudocontrols + analysis vs plink1.9 --tdt alone (ratio <= 0.5)" "$(echo "scale=3; $both / $plink" | bc)" 0.5
exit $status
