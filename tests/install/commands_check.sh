#!/usr/bin/env bash
# Installs the build into a fresh prefix and runs the installed commands as a user would, from a
# folder outside the source tree: --help of each, then a simulated study through the tool, the
# association, the plots, the interaction and the installed workflow. Arguments: the build folder and
# the cmake to use. Exits 77 (skipped) when R, its packages, numpy or snakemake are missing.
set -euo pipefail
build=$1
cmake=${2:-cmake}

source "$(dirname "$0")/../analysis/helpers.sh"
need R numpy snakemake plink1.9

work=$(mktemp -d "${TMPDIR:-/tmp}/trivexa-commands-XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share/trivexa
for file in analysis/trivexa_common.R analysis/trivexa_interaction.R \
    analysis/trivexa_plot.R analysis/simulate_study.py workflow/Snakefile workflow/config.example.yaml; do
    [[ -f $share/$file ]] || fail "not installed: $share/$file"
done

# Every command describes itself, with each of its options, and ends with status 0.
helps=(
    "trivexa-assoc|PREFIX OUT --info --or-p default"
    "trivexa-interaction|PREFIX --info default"
    "trivexa-plot|TABLE OUT --sets default"
    "trivexa-simulate|OUT --seed --trios --chromosomes --snps-per-chromosome --grr --x-snps --x-grr --missing --mendel-errors default"
)
for row in "${helps[@]}"; do
    name=${row%%|*}
    "$prefix/bin/$name" --help >"$work/help.out" 2>&1 || fail "$name --help ended with status $?"
    grep -q "^usage: $name" "$work/help.out" || fail "$name --help shows no usage: $(head -3 "$work/help.out")"
    for word in ${row#*|}; do
        grep -qe "$word" "$work/help.out" || fail "$name --help does not describe $word"
    done
done

# Without its interpreter a command says what to install, in one line.
mkdir "$work/bare"
ln -s "$(command -v readlink)" "$(command -v dirname)" "$work/bare/"
status=0
PATH="$prefix/bin:$work/bare" "$prefix/bin/trivexa-plot" x y 2>"$work/bare.err" || status=$?
[[ $status == 1 && $(cat "$work/bare.err") == "trivexa-plot: Rscript was not found: install R"* ]] ||
    fail "trivexa-plot without R: status $status, $(cat "$work/bare.err")"

# From nothing to results with the installed commands only.
export PATH="$prefix/bin:$PATH"
mkdir "$work/run"
cd "$work/run"
trivexa-simulate study >/dev/null
trivexa -i study.bed -o study_pc -pc3 -xtrio -info study_pc.info -so
trivexa-assoc study_pc study --info study_pc.info >/dev/null
causal=$(awk 'NR == 2 { print $1 }' study.truth)
awk -F'\t' -v snp="$causal" '$1 == snp && $8 < 1e-8 { found = 1 } END { exit !found }' study.tsv ||
    fail "the installed commands did not find the causal SNP $causal"
trivexa-plot study.tsv again >/dev/null
for plot in study.manhattan.png study.qq.png again.manhattan.png again.qq.png; do
    [[ $(head -c 4 "$plot" | od -An -c | tr -d ' ') == 211PNG ]] || fail "$plot is no PNG image"
done
trivexa -i study.bed -o pair -pc15 -snpnames snp1_5 "$causal" -xtrio -info pair.info -so
trivexa-interaction pair --info pair.info | grep -q "^Interaction odds ratio" || fail "trivexa-interaction"

# The installed workflow finds its scripts beside itself and the tool on the PATH.
printf 'input: %s/run/study\noptions: "-pc3 -xtrio"\noutdir: out\n' "$work" >"$work/wf.yaml"
mkdir "$work/wf"
(cd "$work/wf" && snakemake -s "$share/workflow/Snakefile" --cores 2 --configfile "$work/wf.yaml" --quiet \
    >"$work/wf.out" 2>&1) || { cat "$work/wf.out"; fail "the installed workflow"; }
cmp "$work/wf/out/results.tsv" study.tsv || fail "the installed workflow gave another table"
echo "PASSED: the installed commands, their --help and the installed workflow"
