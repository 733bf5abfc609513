#!/usr/bin/env Rscript
# Association test of every SNP of a trivexa output file set (cases and their pseudocontrols); the
# usage below says what it writes. Every case and its pseudocontrols form one matched set, the
# stratum of the analysis: the info file's set number, or, without an info file, the family ID
# (valid only with one trio per family, so not for -xtrio runs).
#
# CHISQ is the 1-df additive score test of the conditional likelihood, computed with
# snpStats::single.snp.tests stratified by set; on -pc3 output it is the TDT. At chromosome X SNPs
# a male counts 0 or 1 copies: snpStats counts his homozygous genotype as 2, which doubles the score
# and quadruples the variance of the sets of male cases (their members are all male), so those sets
# are tested apart and their score and variance scaled back before the two are added. The odds ratio
# comes from survival::clogit with the same coding.

script_name <- "trivexa-assoc"
usage <- c(
  "usage: trivexa-assoc PREFIX OUT [--info FILE] [--or-p P]",
  "",
  "Tests every SNP of a trivexa output file set by conditional logistic regression, each case and",
  "its pseudocontrols forming one matched set, and draws the Manhattan and QQ plots.",
  "",
  "  PREFIX       the file set the tool wrote (its -o name; a final .bed is dropped)",
  "  OUT          prefix of the results OUT.tsv, OUT.manhattan.png, OUT.qq.png (its folder must exist)",
  "  --info FILE  the info file of the same run, which gives every individual's matched set",
  "               (default: none, the family ID is the set, valid only with one trio per family)",
  "  --or-p P     odds ratios for the SNPs with a P below P, or \"all\" for every SNP (default 1e-5;",
  "               every SNP when the file set holds at most 1000 SNPs)",
  "  --help       this text",
  "",
  "OUT.tsv has one row per SNP of PREFIX.bim, in its order: SNP CHR BP A1 A2 (as in the .bim), NSETS",
  "(matched sets whose case has a genotype), CHISQ P (the 1-df conditional score test; on -pc3",
  "output the TDT), OR L95 U95 (conditional odds ratio per copy of A1 with its 95% interval, NA",
  "where not computed or infinite). At chromosome X SNPs (codes 23, X) a male counts 0 or 1 copies.",
  "A SNP without an informative set has NA results.")
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
source(file.path(dirname(script_file), "trivexa_common.R"))

args <- start_script(commandArgs(TRUE), 2)

run_script(function() {
  prefix <- file_set_prefix(args[1])
  out <- args[2]
  options_given <- parse_options(args[-(1:2)], c("--info", "--or-p"))
  check_output_folder(out)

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
  on_x <- on_chromosome_x(bim$chr)
  male_rows <- which(sets$male)
  other_rows <- which(!sets$male)

  # The score U and its variance V of the SNPs of `geno`, over the individuals `rows`.
  score <- function(geno, rows) {
    if (length(rows) == 0) return(list(U = 0, V = 0))
    test <- single.snp.tests(sets$case[rows], stratum = droplevels(sets$set[rows]),
                             snp.data = geno[rows, , drop = FALSE], score = TRUE)
    list(U = test@U[, 1], V = test@V[, 1])
  }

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
    test <- score(geno, seq_len(sets$n))
    u <- test$U
    v <- test$V
    x <- which(on_x[idx])
    if (length(x) > 0) {
      male <- score(geno[, x, drop = FALSE], male_rows)
      other <- score(geno[, x, drop = FALSE], other_rows)
      u[x] <- male$U / 2 + other$U
      v[x] <- male$V / 4 + other$V
    }
    chisq[idx] <- ifelse(v > 1e-12, u^2 / v, NA)
    p <- pchisq(chisq[idx], 1, lower.tail = FALSE)
    for (k in which(!is.na(p) & p < or_p)) {
      g <- analysed_copies(geno[, k], on_x[idx[k]], male_rows)
      or[idx[k], ] <- clogit_or(sets$case, g, sets$set)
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
  write_plots(out, bim$chr, bim$bp, p, chisq, bim$snp, sets$nsets)

  uninformative <- sum(is.na(chisq))
  best <- if (all(is.na(p))) "none" else sprintf("%s (P %.3g)", bim$snp[which.min(p)], min(p, na.rm = TRUE))
  cat(sprintf(paste0("%s: %d SNPs, %d matched sets; %d SNPs without an informative set (CHISQ NA); ",
                     "odds ratios for %d SNPs (%s)%s; lambda %s; smallest P: %s; wrote %s, %s.manhattan.png, %s.qq.png\n"),
              script_name, nsnps, sets$nsets, uninformative,
              sum(!is.na(or[, 1])), if (is.finite(or_p)) sprintf("P < %g", or_p) else "every SNP",
              if (infinite_or > 0) sprintf(", %d more with an infinite estimate (NA)", infinite_or) else "",
              format_number(inflation(chisq)), best, table_file, out, out))
})
