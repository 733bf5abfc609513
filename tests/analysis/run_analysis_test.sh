#!/usr/bin/env bash
# End-to-end tests of the analysis scripts and the workflow on a simulated study:
#
#   run_analysis_test.sh assoc|interaction|workflow TRIVEXA SOURCE_DIR WORK_DIR
#
# Exits 77 (skipped) when a tool the test needs is not installed.
set -euo pipefail

mode=$1
trivexa=$(realpath "$2")
source_dir=$(realpath "$3")
work=$4
analysis=$source_dir/analysis
checks=$source_dir/tests/analysis/checks.R

skip() {
    echo "SKIPPED: $* is not installed"
    exit 77
}
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

/usr/bin/python3 -c 'import numpy' 2>/dev/null || skip "Python 3 with numpy (python3-numpy)"
command -v Rscript >/dev/null || skip "Rscript (r-base-core)"
Rscript -e 'quit(status = !all(sapply(c("survival", "snpStats"), requireNamespace, quietly = TRUE)))' \
    >/dev/null 2>&1 || skip "the R package survival or snpStats (r-cran-survival, r-bioc-snpstats)"
if [[ $mode != interaction ]]; then
    command -v plink1.9 >/dev/null || skip plink1.9
fi
if [[ $mode == workflow ]]; then
    command -v snakemake >/dev/null || skip snakemake
fi

rm -rf "$work"
mkdir -p "$work/data"
cd "$work"
# 600 trios and 240 SNPs on 3 chromosomes; relative risk 2 at one SNP of chromosome 2.
"$analysis/simulate_study.py" data/study >/dev/null
causal=$(awk 'NR == 2 { print $1 }' data/study.truth)

# expect_refusal TEXT COMMAND...: the command ends with status 1 and says TEXT on standard error.
expect_refusal() {
    local text=$1
    shift
    local status=0
    "$@" >refusal.out 2>refusal.err || status=$?
    [[ $status == 1 ]] || fail "$* ended with status $status, not 1"
    grep -qF -- "$text" refusal.err || fail "$* did not say \"$text\": $(cat refusal.err)"
}

case $mode in
assoc)
    "$trivexa" -i data/study.bed -o pc3 -pc3 -xtrio -info pc3.info -so
    plink1.9 --bfile data/study --tdt --keep-allele-order --out tdt >/dev/null
    Rscript "$analysis/trivexa_assoc.R" pc3 assoc --info pc3.info | tee assoc.summary
    Rscript "$checks" assoc assoc.tsv tdt.tdt data/study.bim "$causal" 2
    for plot in assoc.manhattan.png assoc.qq.png; do Rscript "$checks" png "$plot"; done
    grep -q "0 SNPs without an informative set" assoc.summary || fail "summary line: $(cat assoc.summary)"

    # A SNP whose genotypes are the same in every set keeps its row, with NA, and is counted.
    cp pc3.fam flat.fam
    cp pc3.bim flat.bim
    Rscript "$checks" flatten pc3.bed flat.bed "$(wc -l <pc3.fam)" 3
    Rscript "$analysis/trivexa_assoc.R" flat flat --info pc3.info | tee flat.summary
    grep -q "1 SNPs without an informative set" flat.summary || fail "summary line: $(cat flat.summary)"
    Rscript "$checks" flat flat.tsv assoc.tsv 3

    # With one trio per family the family ID serves as the matched set.
    "$trivexa" -i data/study.bed -o pc1 -pc1 -info pc1.info -so
    Rscript "$analysis/trivexa_assoc.R" pc1 pc1_info --info pc1.info >/dev/null
    Rscript "$analysis/trivexa_assoc.R" pc1.bed pc1_family 2>pc1_family.err >/dev/null
    grep -q "family ID serves as the matched set" pc1_family.err || fail "no note on the family ID"
    cmp pc1_info.tsv pc1_family.tsv || fail "the family ID as stratum gave another table"

    expect_refusal "holds no pseudocontrols" Rscript "$analysis/trivexa_assoc.R" data/study refused
    expect_refusal "give the run's info file with --info" Rscript "$analysis/trivexa_assoc.R" pc3 refused
    expect_refusal "does not list the individuals" \
        Rscript "$analysis/trivexa_assoc.R" pc3 refused --info pc1.info
    [[ ! -e refused.tsv ]] || fail "a refused run wrote a table"
    ;;
interaction)
    "$trivexa" -i data/study.bed -o pc3 -pc3 -xtrio -info pc3.info -so
    "$trivexa" -i data/study.bed -o pair -pc15 -snpnames snp1_5 "$causal" -xtrio -info pair.info -so
    Rscript "$analysis/trivexa_interaction.R" pair --info pair.info | tee interaction.out
    grep -q "^Interaction odds ratio .* likelihood-ratio chi-square .*, 1 df, P " interaction.out ||
        fail "no interaction line"
    Rscript "$checks" interaction interaction.out pair pair.info pc3 pc3.info
    expect_refusal "holds 240 SNPs" Rscript "$analysis/trivexa_interaction.R" pc3 --info pc3.info
    ;;
workflow)
    # One run over the whole study ...
    "$trivexa" -i data/study.bed -o single -pc3 -xtrio -info single.info -so
    Rscript "$analysis/trivexa_assoc.R" single single --info single.info >/dev/null
    # ... and the workflow, one job per chromosome, started from another folder.
    mkdir wf
    cat >wf/config.yaml <<EOF
input: ../data/study
options: "-pc3 -xtrio"
outdir: out
trivexa: $trivexa
mendel: true
merge: true
EOF
    (cd / && snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --directory "$work/wf" \
        --configfile "$work/wf/config.yaml" --quiet >"$work/snakemake.out" 2>&1) ||
        { cat snakemake.out; fail "snakemake"; }
    cmp wf/out/results.tsv single.tsv || fail "the workflow's table differs from the single run's"
    cmp wf/out/pseudocontrols.bed single.bed || fail "the merged pseudocontrols.bed differs"
    cmp wf/out/pseudocontrols.fam single.fam || fail "the merged pseudocontrols.fam differs"
    # PLINK separates the .bim's fields by tabs.
    diff <(tr -s '\t' ' ' <wf/out/pseudocontrols.bim) <(tr -s '\t' ' ' <single.bim) >/dev/null ||
        fail "the merged pseudocontrols.bim differs"
    for plot in results.manhattan.png results.qq.png; do Rscript "$checks" png "wf/out/$plot"; done
    [[ $(wc -l <wf/out/mendel/mendel.mendel) -gt 1 ]] || fail "the Mendel-error summary lists no error"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASSED: $mode"
