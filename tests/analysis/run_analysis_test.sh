#!/usr/bin/env bash
# End-to-end tests of the analysis scripts and the workflow on a simulated study:
#
#   run_analysis_test.sh assoc|interaction|refusals|workflow TRIVEXA SOURCE_DIR WORK_DIR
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
if [[ $mode == assoc || $mode == workflow ]]; then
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
    ;;
interaction)
    "$trivexa" -i data/study.bed -o pc3 -pc3 -xtrio -info pc3.info -so
    "$trivexa" -i data/study.bed -o pair -pc15 -snpnames snp1_5 "$causal" -xtrio -info pair.info -so
    Rscript "$analysis/trivexa_interaction.R" pair --info pair.info | tee interaction.out
    grep -q "^Interaction odds ratio .* likelihood-ratio chi-square .*, 1 df, P " interaction.out ||
        fail "no interaction line"
    Rscript "$checks" interaction interaction.out pair pair.info pc3 pc3.info
    ;;
refusals)
    # Every user error of the scripts ends with status 1 and one line that names it: no R traceback,
    # and nothing written.
    "$trivexa" -i data/study.bed -o pc3 -pc3 -xtrio -info pc3.info -so
    "$trivexa" -i data/study.bed -o pc1 -pc1 -info pc1.info -so
    "$trivexa" -i data/study.bed -o same -pc15 -snpnos 5 5 -info same.info -so
    awk '{ $6 = 1; print }' data/study.fam >unaffected.fam
    cp data/study.bed unaffected.bed
    cp data/study.bim unaffected.bim
    "$trivexa" -i unaffected.bed -o none -pc3 -so
    head -c 1000 pc3.bed >short.bed
    cp pc3.bim short.bim
    cp pc3.fam short.fam
    mkdir readonly
    assoc=("$analysis/trivexa_assoc.R")
    interaction=("$analysis/trivexa_interaction.R")
    plot=("$analysis/trivexa_plot.R")
    refusals=(
        "the output folder nodir does not exist|${assoc[*]} pc3 nodir/out --info pc3.info"
        "cannot open missing.bim|${assoc[*]} missing out"
        "holds no pseudocontrols|${assoc[*]} data/study out"
        "the file set holds no cases: the tool found no trios; affected children need phenotype 2 and both parents in their family|${assoc[*]} none out"
        "give the run's info file with --info|${assoc[*]} pc3 out"
        "does not list the individuals|${assoc[*]} pc3 out --info pc1.info"
        "cannot open nothere.info|${assoc[*]} pc3 out --info nothere.info"
        "has 1000 bytes|${assoc[*]} short out --info pc3.info"
        "--or-p needs a p-value threshold|${assoc[*]} pc3 out --info pc3.info --or-p often"
        "unknown argument --inf|${assoc[*]} pc3 out --inf pc3.info"
        "option --info needs a value|${assoc[*]} pc3 out --info"
        "usage: trivexa-assoc PREFIX OUT|${assoc[*]} pc3"
        "the two SNPs of the pair are the same SNP|${interaction[*]} same --info same.info"
        "holds 240 SNPs|${interaction[*]} pc3 --info pc3.info"
        "usage: trivexa-interaction PREFIX|${interaction[*]}"
        "the output folder nodir does not exist|${plot[*]} missing.tsv nodir/out"
        "cannot open missing.tsv|${plot[*]} missing.tsv out"
        "has no column NSETS|${plot[*]} data/study.truth out"
    )
    for row in "${refusals[@]}"; do
        text=${row%%|*}
        read -r -a command <<<"${row#*|}"
        status=0
        Rscript "${command[@]}" >refusal.out 2>refusal.err || status=$?
        [[ $status == 1 ]] || fail "${command[*]} ended with status $status, not 1"
        grep -qF -- "$text" refusal.err || fail "${command[*]} did not say \"$text\": $(cat refusal.err)"
        [[ $(wc -l <refusal.err) == 1 ]] || fail "${command[*]} said more than one line: $(cat refusal.err)"
        [[ ! -e out.tsv && ! -e out.manhattan.png ]] || fail "${command[*]} wrote a result"
    done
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
