#!/usr/bin/env bash
# Times trivexa on synthetic file sets held in the page cache, next to the I/O floor and to PLINK 1.9
# and PLINK 2 subsetting the same cases.
#
#   bench/run_benchmark.sh [--large] [--runs N] [TRIOS SNPS]
#
# Default size: 3,000 trios x 200,000 SNPs (a 450 MB .bed), with a second set of 20,000 SNPs for the
# memory comparison and a third of the default size with every SNP on chromosome X (run with -chrx);
# then 3,000 trios x 1,000,000 SNPs (-pc3 -cepg at 1 and 4 threads, a 6 GB output) and 1,000,000 trios
# x 10 SNPs with the family file interleaved (about 10 GB of free disk in all). --large adds
# 1,000,000 trios x 10 SNPs in order (many families) and 100,000 trios x 50,000 SNPs (a 3.75 GB .bed);
# they need about 15 GB of free disk and memory more. Every time is the median of N runs (default 5, 3
# for the large sets; BENCH_RUNS sets it too); the commands compared with each other run in turn, each
# started without its outputs and after a sync, neither of which is timed; peak memory is the largest
# resident size of those runs. The I/O floor of a run is bench/io_floor: reading the input .bed and
# writing a file of the size of that run's output .bed at once, in the tool's pieces.
#
# Builds a Release tree in BENCH_BUILD (default build-bench) and works in a temporary folder under
# TMPDIR. PLINK rows appear when plink1.9 / plink2 are installed.
set -euo pipefail

large=0
runs=${BENCH_RUNS:-}
sizes=()
while (($# > 0)); do
    case $1 in
    --large) large=1 ;;
    --runs) runs=$2; shift ;;
    *) sizes+=("$1") ;;
    esac
    shift
done
trios=${sizes[0]:-3000}
snps=${sizes[1]:-200000}
memory_snps=$((snps / 10))
small_runs=${runs:-5}
large_runs=${runs:-3}

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRIVEXA_TESTS=OFF >/dev/null
jobs=$(nproc 2>/dev/null || echo 2)
cmake --build "$build" --target trivexa make_bench_data io_floor -j $((jobs < 8 ? jobs : 8)) >/dev/null
trivexa=$build/trivexa
make_data=$build/bench/make_bench_data
io_floor=$build/bench/io_floor

work=$(mktemp -d "${TMPDIR:-/tmp}/trivexa-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

cores=$(nproc)
# The -threads option decides whether rows for several thread counts can be run.
usage=$("$trivexa" 2>&1 || true)
if grep -q -- '-threads' <<<"$usage"; then
    thread_counts=(1 2 "$cores")
else
    thread_counts=(default)
fi
have_plink1=0; command -v plink1.9 >/dev/null && have_plink1=1
have_plink2=0; command -v plink2 >/dev/null && have_plink2=1

declare -A seconds memory
rows=()

# in_turn RUNS ENTRY...: the commands of the ENTRY arguments (KEY, OUTPUT_PREFIX and COMMAND joined by $sep;
# COMMAND is split at spaces) run in turn, RUNS rounds, so that a change of load on the machine touches
# them alike; each started without its outputs and after a sync, neither timed.
sep=$'\x1f'
in_turn() {
    local count=$1
    shift
    local -A run_times=() peaks=()
    local r entry key prefix command argv start end kb
    for ((r = 0; r < count; ++r)); do
        for entry in "$@"; do
            IFS=$sep read -r key prefix command <<<"$entry"
            read -ra argv <<<"$command"
            rm -f "$prefix".*
            sync
            start=$(date +%s%N)
            if ! /usr/bin/time -f '%M' -o "$work/peak" "${argv[@]}" >/dev/null 2>"$work/stderr"; then
                echo "failed: $command" >&2
                cat "$work/stderr" >&2
                exit 1
            fi
            end=$(date +%s%N)
            run_times[$key]+=" $(((end - start) / 1000))"
            kb=$(tail -1 "$work/peak")
            ((kb > ${peaks[$key]:-0})) && peaks[$key]=$kb
        done
    done
    for entry in "$@"; do
        IFS=$sep read -r key prefix command <<<"$entry"
        rm -f "$prefix".*
        # shellcheck disable=SC2086
        seconds[$key]=$(median_us ${run_times[$key]} | awk '{ printf "%.3f", $1 / 1e6 }')
        memory[$key]=${peaks[$key]}
        rows+=("$key")
    done
}
entry() { local IFS=$sep; echo "$*"; }  # entry KEY OUTPUT_PREFIX COMMAND
# measure KEY OUTPUT_PREFIX RUNS COMMAND...: one command's median wall time and peak resident memory
# (KB) of RUNS runs, as in_turn takes them (COMMAND's words hold no spaces).
measure() {
    local key=$1 prefix=$2 count=$3
    shift 3
    in_turn "$count" "$(entry "$key" "$prefix" "$*")"
}

median_us() {  # median_us T...: the median of whole microseconds, in fixed notation (bc reads no exponent)
    printf '%s\n' "$@" | sort -n | awk '{ t[NR] = $1 } END { printf "%.1f", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

ratio() {  # ratio A B: A / B to two decimals, or "-" when B is missing or 0
    if [[ -z ${2:-} || $2 == 0.000 ]]; then echo "-"; else echo "scale=4; $1 / $2" | bc | awk '{ printf "%.2f", $1 }'; fi
}

# floor_entry KEY PREFIX INPUT TRIOS SNPS OUT_BLOCK: the I/O floor of a run whose output blocks have
# OUT_BLOCK bytes, read with as many threads as the tool's run at all threads has workers (at most 15).
floor_entry() {
    local readers=$cores
    ((readers > 15)) && readers=15
    entry "$1" "$2" "$io_floor $3 $2.bed $(((3 * $4 + 3) / 4)) $6 $5 $readers"
}

make_set() {  # make_set PREFIX TRIOS SNPS
    echo "Writing $2 trios x $3 SNPs ..." >&2
    "$make_data" "$1" "$2" "$3"
    cat "$1".bed "$1".bim "$1".fam >/dev/null  # into the page cache
}

# bench_set LABEL PREFIX TRIOS SNPS RUNS MODES: MODES is "full" (every variant and thread count) or
# "pc3" (-pc3 only).
bench_set() {
    local label=$1 in=$2 t=$3 s=$4 count=$5 modes=$6
    local variants=("pc3:-pc3:$(((4 * t + 3) / 4))")
    if [[ $modes == full ]]; then
        variants=("pc1:-pc1:$(((2 * t + 3) / 4))" "${variants[@]}" "pc3cepg:-pc3 -cepg:$(((8 * t + 3) / 4))"
                  "interaction:-pc15 -snpnos $((s / 3 + 1)) $((2 * s / 3 + 1)):$((4 * t))")
    fi
    local v name options out threads extra entries=()
    for v in "${variants[@]}"; do
        IFS=: read -r name options out <<<"$v"
        for threads in "${thread_counts[@]}"; do
            extra=
            [[ $threads != default ]] && extra="-threads $threads"
            entries+=("$(entry "$label|trivexa $options|$threads" "o_$name" "$trivexa -i $in.bed -o o_$name $options $extra -so")")
        done
        if [[ $name != interaction ]]; then
            entries+=("$(floor_entry "$label|floor $name|" floor "$in.bed" "$t" "$s" "$out")")
        fi
    done
    plink_entries "$label" "$in"
    in_turn "$count" "${entries[@]}"
}

# plink_entries LABEL INPUT_PREFIX: adds the PLINK runs of the cases of a set to `entries`.
plink_entries() {
    if ((have_plink1)); then
        entries+=("$(entry "$1|plink1.9 --keep --make-bed|" plink1 "plink1.9 --bfile $2 --keep $2.cases.txt --make-bed --out plink1 --silent")")
    fi
    if ((have_plink2)); then
        entries+=("$(entry "$1|plink2 --keep --make-bed|" plink2 "plink2 --bfile $2 --keep $2.cases.txt --make-bed --out plink2 --silent")")
    fi
}

make_set in "$trios" "$snps"
bench_set "$trios x $snps" in "$trios" "$snps" "$small_runs" full
# Chromosome X: the same sizes with every SNP on X, sons hemizygous. The X rules are tables chosen per
# SNP inside the same kernel, so these rows should take the time of the autosomal rows above.
x_set="$trios x $snps X"
echo "Writing $trios trios x $snps SNPs on chromosome X ..." >&2
"$make_data" inx "$trios" "$snps" 1 X
cat inx.bed inx.bim inx.fam >/dev/null
for v in "pc1:-pc1:$(((2 * trios + 3) / 4))" "pc3:-pc3:$(((4 * trios + 3) / 4))" "pc3cepg:-pc3 -cepg:$(((8 * trios + 3) / 4))"; do
    IFS=: read -r name options out <<<"$v"
    for threads in "${thread_counts[@]}"; do
        extra=()
        [[ $threads != default ]] && extra=(-threads "$threads")
        # shellcheck disable=SC2086
        measure "$x_set|trivexa $options -chrx|$threads" "o_x$name" "$small_runs" \
            "$trivexa" -i inx.bed -o "o_x$name" $options -chrx "${extra[@]}" -so
    done
    entries=("$(floor_entry "$x_set|floor $name|" floor inx.bed "$trios" "$snps" "$out")")
    in_turn "$small_runs" "${entries[@]}"
done
# The X and the autosomal -pc3 runs again, taken in turn, so that a change of load on the machine
# touches both alike: the ratio of their medians.
declare -A x_ratio
for threads in 1 "${thread_counts[-1]}"; do
    extra=()
    [[ $threads != default ]] && extra=(-threads "$threads")
    autosomal=() x=()
    for ((r = 0; r < small_runs; ++r)); do
        for which in autosomal x; do
            rm -f o_turn.*
            sync
            input=in.bed && options=(-pc3)
            [[ $which == x ]] && input=inx.bed && options=(-pc3 -chrx)
            start=$(date +%s%N)
            "$trivexa" -i "$input" -o o_turn "${options[@]}" "${extra[@]}" -so >/dev/null
            end=$(date +%s%N)
            if [[ $which == x ]]; then x+=($(((end - start) / 1000))); else autosomal+=($(((end - start) / 1000))); fi
        done
    done
    rm -f o_turn.*
    x_ratio[$threads]=$(ratio "$(median_us "${x[@]}")" "$(median_us "${autosomal[@]}")")
done
rm -f inx.*
make_set mem "$trios" "$memory_snps"
all=${thread_counts[-1]}
measure "$trios x $memory_snps|trivexa -pc3|$all" o_mem "$small_runs" \
    "$trivexa" -i mem.bed -o o_mem -pc3 $([[ $all != default ]] && echo "-threads $all") -so
rm -f mem.*
# The info file with genotype columns of every SNP: 2,000 trios x 10,000 SNPs (-pc3, -info-fama), against
# writing a file of the info file's size with dd.
make_set info 2000 10000
threads_option=$([[ $all != default ]] && echo "-threads $all")
# shellcheck disable=SC2086
"$trivexa" -i info.bed -o o_info -pc3 -info-fama o_info.info -info-maxsnps 10000 $threads_option -so >/dev/null
info_bytes=$(stat -c %s o_info.info)
rm -f o_info.*
# shellcheck disable=SC2086
measure "2000 x 10000|trivexa -pc3 -info-fama|$all" o_info "$small_runs" \
    "$trivexa" -i info.bed -o o_info -pc3 -info-fama o_info.info -info-maxsnps 10000 $threads_option -so
measure "2000 x 10000|floor info (dd)|" floor "$small_runs" \
    dd if=/dev/zero of=floor.info bs=512K iflag=count_bytes count="$info_bytes" status=none
# shellcheck disable=SC2086
measure "2000 x 10000|trivexa -pc3 -info|$all" o_info "$small_runs" \
    "$trivexa" -i info.bed -o o_info -pc3 -info o_info.info $threads_option -so
rm -f info.*
# Threads with the output on a file: -pc3 -cepg on 3,000 trios x 1,000,000 SNPs (a 2.25 GB .bed, a 6 GB
# output) at 1 and 4 threads, in turn with its floor.
make_set long "$trios" 1000000
long_set="$trios x 1000000"
entries=()
for threads in 1 4; do
    entries+=("$(entry "$long_set|trivexa -pc3 -cepg|$threads" o_long "$trivexa -i long.bed -o o_long -pc3 -cepg -threads $threads -so")")
done
entries+=("$(floor_entry "$long_set|floor pc3cepg|" floor long.bed "$trios" 1000000 $(((8 * trios + 3) / 4)))")
in_turn "$large_runs" "${entries[@]}"
rm -f long.*
# Many families in no order: 1,000,000 trios x 10 SNPs, the family file's lines (and the .bed's columns
# with them) in a random order, so that a family's records stand far apart; at the default thread
# count, in turn with PLINK on the same files.
echo "Writing 1000000 trios x 10 SNPs, interleaved ..." >&2
"$make_data" mixed 1000000 10 1 interleaved
cat mixed.bed mixed.bim mixed.fam >/dev/null
mixed_set="1000000 x 10 mixed"
entries=("$(entry "$mixed_set|trivexa -pc3|default" o_mixed "$trivexa -i mixed.bed -o o_mixed -pc3 -so")")
plink_entries "$mixed_set" mixed
in_turn "$large_runs" "${entries[@]}"
rm -f mixed.*
if ((large)); then
    make_set many 1000000 10
    # Many families at the default thread count (no -threads) as well, as users run it.
    if [[ ${thread_counts[*]} != default ]]; then
        measure "1000000 x 10|trivexa -pc3|default" o_many "$large_runs" "$trivexa" -i many.bed -o o_many -pc3 -so
    fi
    bench_set "1000000 x 10" many 1000000 10 "$large_runs" pc3
    rm -f many.*
    make_set big 100000 50000
    bench_set "100000 x 50000" big 100000 50000 "$large_runs" pc3
    rm -f big.*
fi

# The table, in the order measured; ratios against the floor of the same output and the PLINK runs of
# the same set.
echo
echo "Cores the process may use: $cores (of $(nproc --all)); load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Medians of $small_runs runs ($large_runs for the large sets); peak memory is the largest of those runs."
echo
printf '| %-18s | %-42s | %7s | %8s | %8s | %7s | %10s | %8s |\n' set run threads "time s" "peak MB" "÷ floor" "÷ plink1.9" "÷ plink2"
printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' -------------------- -------------------------------------------- --------- ---------- ---------- --------- ------------ ----------
for key in "${rows[@]}"; do
    IFS='|' read -r set run threads <<<"$key"
    floor=
    case $run in
    "trivexa -pc15"*) ;;
    "trivexa -pc1"*) floor=${seconds["$set|floor pc1|"]:-} ;;
    "trivexa -pc3 -cepg"*) floor=${seconds["$set|floor pc3cepg|"]:-} ;;
    "trivexa -pc3" | "trivexa -pc3 -chrx") floor=${seconds["$set|floor pc3|"]:-} ;;
    "trivexa -pc3 -info-fama") floor=${seconds["$set|floor info (dd)|"]:-} ;;
    esac
    p1=${seconds["$set|plink1.9 --keep --make-bed|"]:-}
    p2=${seconds["$set|plink2 --keep --make-bed|"]:-}
    t=${seconds[$key]}
    if [[ $run == trivexa* && $run != "trivexa -pc15"* ]]; then r1=$(ratio "$t" "$p1"); r2=$(ratio "$t" "$p2"); else r1=-; r2=-; fi
    printf '| %-18s | %-42s | %7s | %8s | %8.1f | %7s | %10s | %8s |\n' "$set" "$run" "${threads:--}" "$t" \
        "$(echo "scale=1; ${memory[$key]} / 1024" | bc)" "$(ratio "$t" "$floor")" "$r1" "$r2"
done

# The targets, from the rows above.
value() { echo "${seconds["$1"]:-}"; }
check() {  # check TEXT ACTUAL LIMIT: ACTUAL <= LIMIT
    if [[ -z $2 || -z $3 || $2 == - || $3 == - ]]; then printf '  %-62s %s\n' "$1" "not measured"
    elif (($(echo "$2 <= $3" | bc))); then printf '  %-62s met (%s <= %s)\n' "$1" "$2" "$3"
    else printf '  %-62s MISSED (%s > %s)\n' "$1" "$2" "$3"; fi
}
check_least() {  # check_least TEXT ACTUAL LIMIT: ACTUAL >= LIMIT
    if [[ -z $2 || $2 == - ]]; then printf '  %-62s %s\n' "$1" "not measured"
    elif (($(echo "$2 >= $3" | bc))); then printf '  %-62s met (%s >= %s)\n' "$1" "$2" "$3"
    else printf '  %-62s MISSED (%s < %s)\n' "$1" "$2" "$3"; fi
}
if [[ $all != default ]]; then
    set_=$trios" x "$snps
    p1=$(value "$set_|plink1.9 --keep --make-bed|")
    p2=$(value "$set_|plink2 --keep --make-bed|")
    echo
    echo "Targets ($set_):"
    check "-pc3, $all threads vs plink2 (ratio <= 0.5)" "$(ratio "$(value "$set_|trivexa -pc3|$all")" "$p2")" 0.5
    for v in "pc1:-pc1:2.0" "pc3:-pc3:1.1" "pc3cepg:-pc3 -cepg:2.0"; do
        IFS=: read -r name options limit <<<"$v"
        check "trivexa $options, $all threads vs its I/O floor (ratio <= $limit)" \
            "$(ratio "$(value "$set_|trivexa $options|$all")" "$(value "$set_|floor $name|")")" "$limit"
    done
    check "-pc3, 1 thread vs plink1.9 (ratio <= 0.75)" "$(ratio "$(value "$set_|trivexa -pc3|1")" "$p1")" 0.75
    check "-pc3, 2 threads vs plink1.9 (ratio <= 0.5)" "$(ratio "$(value "$set_|trivexa -pc3|2")" "$p1")" 0.5
    for key in "${rows[@]}"; do
        [[ $key == "$set_|trivexa -pc15"* ]] && check "interaction run, ${key##*|} threads (s < 0.1)" "${seconds[$key]}" 0.099
    done
    for threads in 1 "$all"; do
        check "X SNPs vs autosomal SNPs, -pc3, $threads threads, in turn (ratio <= 1.10)" "${x_ratio[$threads]}" 1.10
    done
    big=${memory["$set_|trivexa -pc3|$all"]}
    small=${memory["$trios x $memory_snps|trivexa -pc3|$all"]}
    check "-pc3, $all threads: peak memory (MB <= 100)" "$(echo "scale=1; $big / 1024" | bc)" 100
    check "peak memory at $memory_snps vs $snps SNPs (within 10 %)" \
        "$(echo "scale=3; d = ($big - $small) / $small; if (d < 0) d = -d; d" | bc)" 0.10
    i="2000 x 10000"
    check "info file, $all threads vs dd of its size (ratio <= 3.0)" \
        "$(ratio "$(value "$i|trivexa -pc3 -info-fama|$all")" "$(value "$i|floor info (dd)|")")" 3.0
    # Over the same run without genotype columns: the codes packed at 2 bits, SNPs x output
    # individuals / 4 bytes (20 MB here), and at most 20 MB of text on its way to the disk.
    check "info file, $all threads: peak memory over -info alone (MB <= 20 + 20)" \
        "$(echo "scale=1; (${memory["$i|trivexa -pc3 -info-fama|$all"]} - ${memory["$i|trivexa -pc3 -info|$all"]}) / 1024" | bc)" 40
    check_least "-pc3 -cepg, $long_set: 1 thread ÷ 4 threads (ratio >= 1.5)" \
        "$(ratio "$(value "$long_set|trivexa -pc3 -cepg|1")" "$(value "$long_set|trivexa -pc3 -cepg|4")")" 1.5
    check "interleaved families, default threads vs plink2 (ratio <= 1.0)" \
        "$(ratio "$(value "$mixed_set|trivexa -pc3|default")" "$(value "$mixed_set|plink2 --keep --make-bed|")")" 1.0
    check "interleaved families, default threads: peak memory (MB <= 300)" \
        "$(echo "scale=1; ${memory["$mixed_set|trivexa -pc3|default"]} / 1024" | bc)" 300
    if ((large)); then
        m="1000000 x 10"
        check "many families, default threads vs plink1.9 (ratio <= 1.0)" \
            "$(ratio "$(value "$m|trivexa -pc3|default")" "$(value "$m|plink1.9 --keep --make-bed|")")" 1.0
        check "many families, default threads: peak memory (MB <= 300)" \
            "$(echo "scale=1; ${memory["$m|trivexa -pc3|default"]} / 1024" | bc)" 300
        if [[ -n ${memory["$m|plink1.9 --keep --make-bed|"]:-} ]]; then
            printf '  %-62s %s\n' "many families, default threads: peak memory ÷ plink1.9's" \
                "$(ratio "${memory["$m|trivexa -pc3|default"]}" "${memory["$m|plink1.9 --keep --make-bed|"]}")"
        fi
        b="100000 x 50000"
        check "3.75 GB input, $all threads vs its I/O floor (ratio <= 2.0)" \
            "$(ratio "$(value "$b|trivexa -pc3|$all")" "$(value "$b|floor pc3|")")" 2.0
    fi
fi
bash "$root/bench/assoc_benchmark.sh"
