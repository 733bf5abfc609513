#!/usr/bin/env Rscript
# Association test of every SNP of a trivexa output file set (cases and their pseudocontrols):
#
#   Rscript analysis/trivexa_assoc.R PREFIX OUT [--info FILE] [--or-p P]
#
# PREFIX is the file set that trivexa wrote (-o), FILE the info file of that run. Every case and its
# pseudocontrols form one matched set, the stratum of the analysis: the info file's set number, or,
# without an info file, the family ID (valid only with one trio per family, so not for -xtrio runs).
#
# Writes OUT.tsv, one row per SNP of PREFIX.bim in its order:
#   SNP CHR BP A1 A2   as in the .bim (allele order kept)
#   NSETS              matched sets whose case has a genotype
#   CHISQ P            1-df additive score test of the conditional likelihood, computed with
#                      snpStats::single.snp.tests stratified by set; on -pc3 output it is the TDT
#   OR L95 U95         conditional odds ratio per copy of A1 with its 95% interval from
#                      survival::clogit, for SNPs with P below --or-p (default 1e-5; every SNP when
#                      the file holds at most 1000 SNPs; "all" for every SNP), NA elsewhere
# and the plots OUT.manhattan.png and OUT.qq.png. A SNP without an informative set (no set whose
# genotypes differ) has CHISQ and P NA and is counted in the summary line.

script_name <- "trivexa_assoc"
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
source(file.path(dirname(script_file), "trivexa_common.R"))

usage <- "usage: Rscript trivexa_assoc.R PREFIX OUT [--info FILE] [--or-p P]"
args <- commandArgs(TRUE)
if (length(args) < 2 || any(startsWith(args[1:2], "--"))) {
  message(usage)
  quit(save = "no", status = 1)
}
prefix <- file_set_prefix(args[1])
out <- args[2]
options_given <- parse_options(args[-(1:2)], c("--info", "--or-p"))

bim <- read_bim(prefix)
nsnps <- nrow(bim)
or_p <- if (is.null(options_given[["--or-p"]])) {
  if (nsnps <= 1000) Inf else 1e-5
} else if (options_given[["--or-p"]] == "all") {
  Inf
} else {
  value <- suppressWarnings(as.numeric(options_given[["--or-p"]]))
  if (is.na(value) || value < 0) fail("--or-p needs a p-value threshold or \"all\"")
  value
}

sets <- read_sets(prefix, options_given[["--info"]])
bed <- open_bed(prefix, sets$n, nsnps)
case_rows <- which(sets$case == 1)

nsets <- integer(nsnps)
chisq <- rep(NA_real_, nsnps)
or <- matrix(NA_real_, nsnps, 3)
infinite_or <- 0L

# Blocks of SNPs small enough to hold in memory whatever the number of individuals.
chunk <- max(1L, min(nsnps, as.integer(1e7 %/% sets$n)))
progress <- nsnps > chunk
started <- Sys.time()
table_file <- paste0(out, ".tsv")
con <- file(table_file, "w")
writeLines(paste(table_header, collapse = "\t"), con)
first <- 1L
while (first <= nsnps) {
  last <- min(nsnps, first + chunk - 1L)
  idx <- first:last
  geno <- read_snps(bed, length(idx), bim$snp[idx])
  nsets[idx] <- colSums(geno@.Data[case_rows, , drop = FALSE] != as.raw(0))
  test <- single.snp.tests(sets$case, stratum = sets$set, snp.data = geno, score = TRUE)
  informative <- test@V[, 1] > 1e-12
  chisq[idx] <- ifelse(informative, test@chisq[, 1], NA)
  p <- pchisq(chisq[idx], 1, lower.tail = FALSE)
  for (k in which(!is.na(p) & p < or_p)) {
    or[idx[k], ] <- clogit_or(sets$case, allele1_copies(geno[, k]), sets$set)
    if (is.na(or[idx[k], 1])) infinite_or <- infinite_or + 1L
  }
  writeLines(table_lines(bim[idx, ], nsets[idx], chisq[idx], p, or[idx, , drop = FALSE]), con)
  if (progress)
    message(sprintf("%s: %d of %d SNPs (%.0f%%), %.0f s", script_name, last, nsnps,
                    100 * last / nsnps, as.numeric(difftime(Sys.time(), started, units = "secs"))))
  first <- last + 1L
}
close(con)
close(bed$con)

p <- pchisq(chisq, 1, lower.tail = FALSE)
write_plots(out, bim$chr, bim$bp, p, chisq)

uninformative <- sum(is.na(chisq))
best <- if (all(is.na(p))) "none" else sprintf("%s (P %.3g)", bim$snp[which.min(p)], min(p, na.rm = TRUE))
cat(sprintf(paste0("%s: %d SNPs, %d matched sets; %d SNPs without an informative set (CHISQ NA); ",
                   "odds ratios for %d SNPs (%s)%s; lambda %s; smallest P: %s; wrote %s, %s.manhattan.png, %s.qq.png\n"),
            script_name, nsnps, sets$nsets, uninformative,
            sum(!is.na(or[, 1])), if (is.finite(or_p)) sprintf("P < %g", or_p) else "every SNP",
            if (infinite_or > 0) sprintf(", %d more with an infinite estimate (NA)", infinite_or) else "",
            format_number(inflation(chisq)), best, table_file, out, out))
