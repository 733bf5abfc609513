#!/usr/bin/env Rscript
# Two-SNP interaction test on the output of a trivexa interaction run (-pc15, two SNPs):
#
#   trivexa-interaction PREFIX [--info FILE]      (in a clone: build/trivexa-interaction)
#
# Each case and its 15 (31 with -cepg) pseudocontrols form one matched set. Fits
#   clogit(case ~ g1 + g2 + strata(set))          main effects
#   clogit(case ~ g1 + g2 + g1:g2 + strata(set))  with the interaction
# where g1 and g2 count the copies of allele 1 (the .bim's fifth column) of the two SNPs (a male
# counts 0 or 1 at chromosome X SNPs), and prints the main-effect odds ratios of the first model, the
# interaction odds ratio of the second, each with its 95% interval, and the likelihood-ratio test of
# the interaction (1 df). Without the interaction
# term the conditional likelihood of the 16 genotype pairs factors into the two single-SNP ones, so
# the main-effect odds ratios are those of a -pc3 analysis of each SNP on the same matched sets.

script_name <- "trivexa-interaction"
usage <- c(
  "usage: trivexa-interaction PREFIX [--info FILE]",
  "",
  "Tests the interaction of the two SNPs of a trivexa interaction run (-pc15 with -snpnos or",
  "-snpnames) by conditional logistic regression, each case and its 15 (31 with -cepg)",
  "pseudocontrols forming one matched set. Prints the main-effect odds ratios (model without the",
  "interaction term), the interaction odds ratio, each with its 95% interval, and the",
  "likelihood-ratio test of the interaction (1 df).",
  "",
  "  PREFIX       the file set the tool wrote (its -o name; a final .bed is dropped)",
  "  --info FILE  the info file of the same run, which gives every individual's matched set",
  "               (default: none, the family ID is the set, valid only with one trio per family)",
  "  --help       this text")
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
source(file.path(dirname(script_file), "trivexa_common.R"))

args <- start_script(commandArgs(TRUE), 1)

run_script(function() {
  prefix <- file_set_prefix(args[1])
  options_given <- parse_options(args[-1], "--info")

  bim <- read_bim(prefix)
  if (nrow(bim) != 2)
    fail(prefix, ".bim holds ", nrow(bim), " SNPs; give the output of an interaction run ",
         "(-pc15 with -snpnos or -snpnames), which holds two")
  if (bim$snp[1] == bim$snp[2] || (bim$chr[1] == bim$chr[2] && bim$bp[1] == bim$bp[2]))
    fail("the two SNPs of the pair are the same SNP")
  sets <- read_sets(prefix, options_given[["--info"]])
  bed <- open_bed(prefix, sets$n, 2)
  geno <- read_snps(bed, 2, bim$snp)
  close(bed$con)

  copies <- function(k) analysed_copies(geno[, k], on_chromosome_x(bim$chr[k]), sets$male)
  d <- data.frame(case = sets$case, g1 = copies(1), g2 = copies(2), set = sets$set)
  d <- d[!is.na(d$g1) & !is.na(d$g2), ]
  # Only sets with a case and at least one pseudocontrol typed at both SNPs carry information.
  complete <- tapply(d$case, d$set, function(y) any(y == 1) && any(y == 0))
  d <- d[d$set %in% names(complete)[complete %in% TRUE], ]
  informative <- length(unique(d$set))
  if (informative == 0) fail("no matched set has a case and a pseudocontrol typed at both SNPs")

  fit0 <- clogit(case ~ g1 + g2 + strata(set), data = d)
  fit1 <- clogit(case ~ g1 + g2 + g1:g2 + strata(set), data = d)
  lr <- 2 * (fit1$loglik[2] - fit0$loglik[2])
  p <- pchisq(lr, 1, lower.tail = FALSE)

  interval <- function(fit, term) odds_ratio_interval(fit, match(term, names(coef(fit))))
  rows <- rbind(interval(fit0, "g1"), interval(fit0, "g2"), interval(fit1, "g1:g2"))
  terms <- c(bim$snp[1], bim$snp[2], paste0(bim$snp[1], ":", bim$snp[2]))

  cat(sprintf("%s: %s (A1 %s) and %s (A1 %s), %d matched sets, %d typed at both SNPs\n",
              script_name, bim$snp[1], bim$a1[1], bim$snp[2], bim$a1[2], sets$nsets, informative))
  cat("TERM\tMODEL\tOR\tL95\tU95\n")
  models <- c("main effects", "main effects", "with interaction")
  for (k in 1:3)
    cat(terms[k], "\t", models[k], "\t", paste(format_number(rows[k, ]), collapse = "\t"), "\n", sep = "")
  cat(sprintf("Interaction odds ratio %s (95%% interval %s to %s); likelihood-ratio chi-square %s, 1 df, P %s\n",
              format_number(rows[3, 1]), format_number(rows[3, 2]), format_number(rows[3, 3]),
              format_number(lr), format_number(p)))
})
