#!/usr/bin/env bash
# End-to-end tests of the analysis scripts and the workflow on a simulated study:
#
#   run_analysis_test.sh assoc|models|ssf|interaction|refusals|workflow|convert|chrx TRIVEXA SOURCE_DIR WORK_DIR
#
# trivexa-assoc is the program beside TRIVEXA in the build folder.
#
# Exits 77 (skipped) when a tool the test needs is not installed.
set -euo pipefail

mode=$1
trivexa=$(realpath "$2")
source_dir=$(realpath "$3")
work=$4
analysis=$source_dir/analysis
checks=$source_dir/tests/analysis/checks.R
clogit_check=$source_dir/tests/analysis/clogit_check.R
assoc=$(dirname "$trivexa")/trivexa-assoc

source "$source_dir/tests/analysis/helpers.sh"

# planned SNAKEMAKE_ARGS...: the jobs a dry run of the workflow plans, as "RULE COUNT ..." in rule
# order without all; empty when nothing is to be done.
planned() {
    snakemake -s "$source_dir/workflow/Snakefile" -n --quiet "$@" 2>&1 |
        awk '/^total/ { listing = 0 } listing && $1 != "all" { printf "%s%s %s", sep, $1, $2; sep = " " }
             /^-+ / { listing = 1 }'
}

need numpy R
case $mode in
assoc | models) need plink1.9 ;;
workflow | chrx) need plink1.9 snakemake ;;
convert) need plink1.9 snakemake plink2 ;;
esac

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
    "$assoc" pc3 assoc --info pc3.info | tee assoc.summary
    Rscript "$checks" assoc assoc.tsv tdt.tdt data/study.bim "$causal" 2
    for plot in assoc.manhattan.png assoc.qq.png; do Rscript "$checks" png "$plot"; done
    grep -q "0 SNPs without an informative set" assoc.summary || fail "summary line: $(cat assoc.summary)"

    # Without R the table is the same, and one line says why there are no plots.
    mkdir bare
    PATH="$work/bare" "$assoc" pc3 noplots --info pc3.info >/dev/null 2>noplots.err
    grep -q "^trivexa-assoc: Rscript was not found, so no plots" noplots.err && [[ $(wc -l <noplots.err) == 1 ]] ||
        fail "without R: $(cat noplots.err)"
    cmp noplots.tsv assoc.tsv || fail "without R the table differs"
    [[ ! -e noplots.manhattan.png ]] || fail "a plot without R"

    # A SNP whose genotypes are the same in every set keeps its row, with NA, and is counted.
    cp pc3.fam flat.fam
    cp pc3.bim flat.bim
    Rscript "$checks" flatten pc3.bed flat.bed "$(wc -l <pc3.fam)" 3
    "$assoc" flat flat --info pc3.info | tee flat.summary
    grep -q "1 SNPs without an informative set" flat.summary || fail "summary line: $(cat flat.summary)"
    Rscript "$checks" flat flat.tsv assoc.tsv 3

    # With one trio per family the family ID serves as the matched set.
    "$trivexa" -i data/study.bed -o pc1 -pc1 -info pc1.info -so
    "$assoc" pc1 pc1_info --info pc1.info >/dev/null
    "$assoc" pc1.bed pc1_family 2>pc1_family.err >/dev/null
    grep -q "family ID serves as the matched set" pc1_family.err || fail "no note on the family ID"
    cmp pc1_info.tsv pc1_family.tsv || fail "the family ID as stratum gave another table"
    ;;
models)
    # Every model, with an environment (binary and numeric) and with condition SNPs, on the output of
    # -pc3, -pc1 and -cepg runs and at chromosome X: each SNP's statistics equal survival::clogit's.
    "$analysis/simulate_study.py" data/xstudy --trios 400 --x-snps 30 >/dev/null
    "$trivexa" -i data/xstudy.bed -o pc3 -pc3 -xtrio -chrx -info pc3.info -so
    "$trivexa" -i data/xstudy.bed -o pc1 -pc1 -chrx -info pc1.info -so
    "$trivexa" -i data/xstudy.bed -o cepg -pc3 -cepg -xtrio -chrx -info cepg.info -so
    # The environment of every case; one in seven has none.
    awk '$6 == 2 { print $1, $2, NR % 7 == 0 ? "NA" : NR % 3 == 0 }' pc3.fam >binary.env
    awk '$6 == 2 { print $1, $2, NR % 7 == 0 ? "NA" : sprintf("%.3f", 2 * sin(NR) + 0.5) }' pc3.fam >numeric.env
    runs=(
        "pc3 additive - -" "pc3 dominant - -" "pc3 recessive - -" "pc3 genotypic - -"
        "pc1 additive - -" "pc1 genotypic - -" "cepg additive - -" "cepg recessive - -"
        "pc3 additive binary.env -" "pc3 dominant numeric.env -" "pc3 additive numeric.env snp2_20"
        "pc3 additive - snp2_21,snp1_5" "pc3 genotypic - snp2_21" "cepg dominant - snp3_3"
    )
    for run in "${runs[@]}"; do
        read -r set model env condition <<<"$run"
        options=(--info "$set.info" --model "$model")
        [[ $env == - ]] || options+=(--env "$env")
        [[ $condition == - ]] || options+=(--condition "$condition")
        "$assoc" "$set" run "${options[@]}" >/dev/null
        Rscript "$clogit_check" "$set" "$set.info" run.tsv "$model" "$env" "$condition"
    done
    # The table is the same whatever the number of threads.
    "$assoc" pc3 one --info pc3.info --threads 1 --env numeric.env >/dev/null
    "$assoc" pc3 many --info pc3.info --threads 7 --env numeric.env >/dev/null
    cmp one.tsv many.tsv || fail "1 and 7 threads gave other tables"
    ;;
ssf)
    # --gwas-ssf on a file set whose .bim is out of order (its SNPs shuffled, .bed blocks with them),
    # with X SNPs: the file keeps the format's rules, holds the table's values row for row, sorted by
    # chromosome and position; and the table is the sorted set's, in the shuffled order.
    "$analysis/simulate_study.py" data/xstudy --trios 300 --x-snps 30 >/dev/null
    "$trivexa" -i data/xstudy.bed -o pc3 -pc3 -xtrio -chrx -info pc3.info -so
    cp pc3.fam shuffled.fam
    python3 - <<'PY'
import random
bim = open("pc3.bim").read().splitlines(keepends=True)
bed = open("pc3.bed", "rb").read()
block = (len(bed) - 3) // len(bim)
order = list(range(len(bim)))
random.Random(26).shuffle(order)
open("shuffled.bim", "w").write("".join(bim[k] for k in order))
open("shuffled.bed", "wb").write(bed[:3] + b"".join(bed[3 + k * block:3 + (k + 1) * block] for k in order))
PY
    ssf_check=$source_dir/tests/unit/gwas_ssf_check.py
    for model in additive genotypic; do
        "$assoc" pc3 sorted_$model --info pc3.info --model "$model" --no-plots >$model.summary
        # lambda over the null median of the test's own degrees of freedom (2 for genotypic).
        awk '{ for (k = 1; k < NF; ++k) if ($k == "lambda") { v = $(k + 1) + 0; exit !(v > 0.7 && v < 1.4) } }' $model.summary ||
            fail "$model: $(cat $model.summary)"
        "$assoc" shuffled $model --info pc3.info --model "$model" --gwas-ssf --no-plots >/dev/null
        python3 "$ssf_check" "$model.gwas-ssf.tsv.gz" || fail "$model: the file breaks the format's rules"
        python3 "$source_dir/tests/analysis/ssf_matches_table.py" "$model.gwas-ssf.tsv.gz" "$model.tsv" ||
            fail "$model: the file differs from the table"
        diff <(sort $model.tsv) <(sort sorted_$model.tsv) >/dev/null || fail "$model: the shuffled set gave other rows"
        [[ $(cut -f1 $model.tsv | tail -n +2) == $(awk '{ print $2 }' shuffled.bim) ]] || fail "$model: the table is not in the .bim's order"
    done
    [[ $(zcat additive.gwas-ssf.tsv.gz | awk '$1 == 23' | wc -l) == 30 ]] || fail "the file lacks the X SNPs"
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
    interaction=(Rscript "$analysis/trivexa_interaction.R")
    plot=(Rscript "$analysis/trivexa_plot.R")
    awk '$6 == 2 { print $1, $2, 1 }' pc3.fam >env.txt
    { cat env.txt; echo "NOFAM NOONE 1"; } >env_unknown.txt
    awk 'NR == 5 { $3 = "smoker" } { print }' env.txt >env_text.txt
    head -n 100 pc3.bim >fewer.bim
    cp pc3.bed fewer.bed
    cp pc3.fam fewer.fam
    refusals=(
        "the output folder nodir does not exist|$assoc pc3 nodir/out --info pc3.info"
        "--condition: snp9_9 is not a SNP of pc3.bim|$assoc pc3 out --info pc3.info --condition snp1_5,snp9_9"
        "env_unknown.txt line 619: NOFAM NOONE is not in the .fam|$assoc pc3 out --info pc3.info --env env_unknown.txt"
        "env_text.txt line 5: the value smoker is not a number or NA|$assoc pc3 out --info pc3.info --env env_text.txt"
        "cannot open noenv.txt|$assoc pc3 out --info pc3.info --env noenv.txt"
        "--model needs additive, dominant, recessive or genotypic, not codominant|$assoc pc3 out --info pc3.info --model codominant"
        "--env needs a model of one term|$assoc pc3 out --info pc3.info --env env.txt --model genotypic"
        "--threads needs a whole number from 1 to 1024, not 0|$assoc pc3 out --info pc3.info --threads 0"
        "fewer.bed has|$assoc fewer out --info pc3.info"
        "cannot open missing.bim|$assoc missing out"
        "holds no pseudocontrols|$assoc data/study out"
        "the file set holds no cases: the tool found no trios; affected children need phenotype 2 and both parents in their family|$assoc none out"
        "give the run's info file with --info|$assoc pc3 out"
        "does not list the individuals|$assoc pc3 out --info pc1.info"
        "cannot open nothere.info|$assoc pc3 out --info nothere.info"
        "has 1000 bytes|$assoc short out --info pc3.info"
        "--or-p needs a p-value threshold|$assoc pc3 out --info pc3.info --or-p often"
        "unknown argument --inf|$assoc pc3 out --inf pc3.info"
        "option --info needs a value|$assoc pc3 out --info"
        "usage: trivexa-assoc PREFIX OUT|$assoc pc3"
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
        "${command[@]}" >refusal.out 2>refusal.err || status=$?
        [[ $status == 1 ]] || fail "${command[*]} ended with status $status, not 1"
        grep -qF -- "$text" refusal.err || fail "${command[*]} did not say \"$text\": $(cat refusal.err)"
        [[ $(wc -l <refusal.err) == 1 ]] || fail "${command[*]} said more than one line: $(cat refusal.err)"
        [[ ! -e out.tsv && ! -e out.manhattan.png ]] || fail "${command[*]} wrote a result"
        [[ -z $(find . -maxdepth 1 -name 'out.*.tmp.*') ]] || fail "${command[*]} left a temporary file"
    done
    ;;
workflow)
    # One run over the whole study ...
    "$trivexa" -i data/study.bed -o single -pc3 -xtrio -info single.info -so
    "$assoc" single single --info single.info >/dev/null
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
    # Two cores, two groups of chromosomes; the plots drawn once, from the joined table.
    [[ $(cat wf/out/chr/groups) == 2 ]] && [[ -f wf/out/chr/chr1_assoc.tsv && -f wf/out/chr/chr2-3_assoc.tsv ]] ||
        fail "not two groups of chromosomes: $(ls wf/out/chr)"
    ! ls wf/out/chr/*.png 2>/dev/null || fail "a group's plots were kept"

    # A changed setting reruns the jobs it affects, and only those (a dry run lists them by rule):
    # chromosomes 1 and 2 keep the group 1 and make a group 2.
    cp wf/config.yaml wf/run.yaml
    triggers=(
        "||"
        "options: \"-pc1 -xtrio\"|assoc 2 merge 1 plots 1 pseudocontrols 2 results 1|"
        "options: \"-pc3 -xtrio -threads 1\"|assoc 2 merge 1 plots 1 pseudocontrols 2 results 1|"
        "or_p: all||"
        "or_p: 0.01|assoc 2 plots 1 results 1|"
        "chromosomes: [1, 2]|assoc 1 merge 1 plots 1 pseudocontrols 1 results 1 split 1|"
    )
    for row in "${triggers[@]}"; do
        IFS="|" read -r change expected _ <<<"$row"
        grep -v "^${change%%:*}:" wf/run.yaml >wf/config.yaml || true
        [[ -z $change ]] || echo "$change" >>wf/config.yaml
        planned=$(planned --cores 2 --directory wf --configfile wf/config.yaml)
        [[ $planned == "$expected" ]] || fail "after '$change' the dry run plans '$planned', not '$expected'"
    done
    cp wf/run.yaml wf/config.yaml

    # An interrupted run: snakemake killed while jobs run leaves them incomplete and its lock, here
    # with the partial table of an analysis killed while writing; without rerun-incomplete the next run
    # stops, with the local profile's it runs them again (after --unlock) and completes the results.
    # The analysis takes well under a second, so the killed run's engine waits first: a stand-in beside
    # a link to the tool (the workflow takes the engine from the tool's folder).
    rm -rf wf/out
    mkdir -p slow
    ln -sf "$trivexa" slow/trivexa
    ln -sf "$(dirname "$trivexa")/trivexa-plot" slow/trivexa-plot
    printf '#!/bin/sh\nsleep 60\nexec "%s" "$@"\n' "$(dirname "$trivexa")/trivexa-assoc" >slow/trivexa-assoc
    chmod +x slow/trivexa-assoc
    sed "s|^trivexa: .*|trivexa: $work/slow/trivexa|" wf/config.yaml >wf/slow.yaml
    (
        set -m
        snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --directory wf --configfile wf/slow.yaml \
            >killed.out 2>&1 &
        job=$!
        for _ in $(seq 300); do [[ -e wf/out/logs/assoc_chr1.log ]] && break; sleep 0.1; done
        kill -KILL -- -"$job"
        wait "$job" 2>/dev/null || true
    )
    head -5 single.tsv >wf/out/chr/chr1_assoc.tsv
    snakemake -s "$source_dir/workflow/Snakefile" --directory wf --configfile wf/config.yaml --unlock >unlock.out 2>&1
    ! snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --directory wf --configfile wf/config.yaml \
        >incomplete.out 2>&1 && grep -q IncompleteFilesException incomplete.out ||
        fail "the interrupted run left no incomplete job: $(tail -5 incomplete.out)"
    snakemake -s "$source_dir/workflow/Snakefile" --directory wf --configfile wf/config.yaml \
        --profile "$source_dir/workflow/profiles/local" --quiet >resumed.out 2>&1 ||
        { cat resumed.out; fail "the run after an interruption"; }
    cmp wf/out/results.tsv single.tsv || fail "the table after an interruption differs from the single run's"

    # chr1-style codes are renamed on the way in, and give the same table.
    sed 's/^/chr/' data/study.bim >chr.bim
    cp data/study.bed chr.bed
    cp data/study.fam chr.fam
    printf 'input: chr\noptions: "-pc3 -xtrio"\noutdir: chr_out\ntrivexa: %s\n' "$trivexa" >chr.yaml
    snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --configfile chr.yaml --quiet >chr.out 2>&1 ||
        { cat chr.out; fail "snakemake on chr-prefixed codes"; }
    cmp chr_out/results.tsv single.tsv || fail "chr-prefixed codes gave another table"

    # A config that cannot work stops before any job with one line.
    refusals=(
        "unknown config key 'chromosome'|input: chr\noutdir: x\nchromosome: [1]"
        "the config has no 'outdir'|input: chr"
        "input: found neither nothere.bed nor nothere.pgen|input: nothere\noutdir: x"
        "the tool '/no/trivexa' was not found|input: chr\noutdir: x\ntrivexa: /no/trivexa"
        "chromosomes: 7 not among the chromosomes of chr.bim that can be analysed (1, 2, 3)|input: chr\noutdir: x\nchromosomes: [7]"
        "pedigree: a VCF or BCF holds no families|input: some.vcf\noutdir: x"
        "options: -info is set by the workflow|input: chr\noutdir: x\noptions: -info x"
        "holds no autosomal SNP|input: onlyy\noutdir: x"
        "options: Unrecognised command line switch: -xtro|input: chr\noutdir: x\noptions: -pc3 -xtro"
        "options: Proband file nothere.txt not found!|input: chr\noutdir: x\noptions: -pro nothere.txt"
    )
    touch some.vcf
    awk '{ $1 = "Y"; print }' data/study.bim >onlyy.bim
    cp data/study.bed onlyy.bed
    cp data/study.fam onlyy.fam
    for row in "${refusals[@]}"; do
        text=${row%%|*}
        printf "${row#*|}\n" >refused.yaml
        status=0
        snakemake -s "$source_dir/workflow/Snakefile" --cores 1 --configfile refused.yaml -n >refused.out 2>&1 ||
            status=$?
        [[ $status == 1 ]] || fail "config ${row#*|} ended with status $status, not 1"
        grep -qF -- "$text" refused.out || fail "config ${row#*|} did not say \"$text\": $(cat refused.out)"
        [[ $(wc -l <refused.out) == 1 ]] || fail "config ${row#*|} said more than one line: $(cat refused.out)"
    done
    ;;
convert)
    # The study as VCF (with a pedigree file, one variant without ID), BCF and .pgen gives the table
    # of the .bed; the variant without ID is named chromosome:position:REF:ALT.
    "$trivexa" -i data/study.bed -o single -pc3 -xtrio -info single.info -so
    "$assoc" single single --info single.info >/dev/null
    plink2 --bfile data/study --export vcf --out vcf_full >/dev/null
    awk -F'\t' -v OFS='\t' '!/^#/ && !done { $3 = "."; done = 1 } { print }' vcf_full.vcf >study.vcf
    plink2 --bfile data/study --export bcf --out study >/dev/null
    plink2 --bfile data/study --make-pgen --out study >/dev/null
    awk -F'\t' -v OFS='\t' 'NR == 2 { $1 = $2 ":" $3 ":" $5 ":" $4 } { print }' single.tsv >single_noid.tsv
    for input in study.vcf study.bcf study; do
        pedigree=$([[ $input == study ]] || echo "pedigree: data/study.fam")
        printf 'input: %s\n%s\noptions: "-pc3 -xtrio"\noutdir: out_%s\ntrivexa: %s\n' \
            "$input" "$pedigree" "$input" "$trivexa" >"$input.yaml"
        snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --configfile "$input.yaml" --quiet \
            >"$input.out" 2>&1 || { cat "$input.out"; fail "snakemake on $input"; }
        expected=$([[ $input == study.vcf ]] && echo single_noid.tsv || echo single.tsv)
        cmp "out_$input/results.tsv" "$expected" || fail "$input gave another table than the .bed"
        grep -q "biallelic A/C/G/T SNPs only, A1 = ALT and A2 = REF" "out_$input/logs/convert.log" ||
            fail "the conversion of $input is not reported in its log"
    done
    grep -q "1916 of 1916 samples found" out_study.vcf/logs/convert.log || fail "the pedigree's report"

    # The conversion's options and the pedigree reach the conversion: a change converts again (what
    # follows is planned after it).
    cp data/study.fam renamed.fam
    triggers=(
        "convert_options: \"--chr 1-3\""
        "pedigree: renamed.fam"
    )
    for change in "${triggers[@]}"; do
        { grep -v "^${change%%:*}:" study.vcf.yaml; echo "$change"; } >changed.yaml
        planned=$(planned --cores 2 --configfile changed.yaml)
        [[ $planned == convert\ 1* ]] || fail "after '$change' the dry run plans '$planned'"
    done

    # Sample IDs that the pedigree cannot match stop the workflow before any job, with one line that
    # names them and the remedy: repeated IDs (a VCF written with id-paste=iid), IDs not in it.
    plink2 --bfile data/study --export vcf id-paste=iid --out iid >/dev/null 2>&1
    awk '{ $1 = "G" $1; $2 = "G" $2; print }' data/study.fam >other.fam
    refusals=(
        "pedigree: the sample IDs of iid.vcf repeat (1, 2, 3|iid.vcf|data/study.fam"
        "none of the 1916 samples of study.vcf is in the pedigree other.fam (missing: F0001_1, F0001_2|study.vcf|other.fam"
    )
    for row in "${refusals[@]}"; do
        IFS="|" read -r text input pedigree <<<"$row"
        printf 'input: %s\npedigree: %s\noutdir: x\ntrivexa: %s\n' "$input" "$pedigree" "$trivexa" >refused.yaml
        status=0
        snakemake -s "$source_dir/workflow/Snakefile" --cores 1 --configfile refused.yaml -n >refused.out 2>&1 ||
            status=$?
        [[ $status == 1 && $(wc -l <refused.out) == 1 ]] && grep -qF -- "$text" refused.out &&
            grep -qF "id-paste=fid,iid" refused.out || fail "$input with $pedigree: $(cat refused.out)"
    done
    ;;
chrx)
    # Chromosome X: sons hemizygous, a causal X SNP. The chi-square equals plink1.9's TDT at every SNP,
    # chromosome 23 included; the causal X SNP is found; the workflow's X job gives the same table.
    "$analysis/simulate_study.py" data/xstudy --trios 2000 --x-snps 40 >/dev/null
    causal_x=$(awk '$2 == 23 { print $1 }' data/xstudy.truth)
    "$trivexa" -i data/xstudy.bed -o xpc -pc3 -xtrio -chrx -info xpc.info -so
    plink1.9 --bfile data/xstudy --tdt --keep-allele-order --out xtdt >/dev/null
    "$assoc" xpc xassoc --info xpc.info >/dev/null
    [[ $(awk -F'\t' '$2 == 23' xassoc.tsv | wc -l) == 40 ]] || fail "the table lacks the X SNPs"
    Rscript "$checks" assoc xassoc.tsv xtdt.tdt data/xstudy.bim "$causal_x" 2
    printf 'input: data/xstudy\noptions: "-pc3 -xtrio"\noutdir: xwf\nchrx: true\ntrivexa: %s\n' "$trivexa" >x.yaml
    snakemake -s "$source_dir/workflow/Snakefile" --cores 2 --configfile x.yaml --quiet >x.out 2>&1 ||
        { cat x.out; fail "snakemake with chrx"; }
    # Two groups, 1-2 and 3-X: the tool runs with -chrx on the group that holds X only.
    grep -q "^Chromosome X allowed" xwf/chr/chr3-X_pc.log || fail "the X group did not run the tool with -chrx"
    ! grep -q "^Chromosome X allowed" xwf/chr/chr1-2_pc.log || fail "a group without X ran with -chrx"
    cmp xwf/results.tsv xassoc.tsv || fail "the workflow's table with X differs from the single run's"
    # Without chrx the three autosomes are grouped anew (1 and 2-3) and the results joined again.
    sed 's/^chrx: true/chrx: false/' x.yaml >nox.yaml
    planned=$(planned --cores 2 --configfile nox.yaml)
    [[ $planned == "assoc 2 plots 1 pseudocontrols 2 results 1 split 2" ]] ||
        fail "without chrx the dry run plans '$planned'"
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac
echo "PASSED: $mode"
