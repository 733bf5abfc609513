# Checks of the analysis tests (run_analysis_test.sh); each mode ends with status 1 and a message on
# the first fault it finds.
#
#   checks.R assoc TABLE TDT BIM CAUSAL OR    the table against plink1.9 --tdt and the known effect
#   checks.R png FILE                         FILE is a PNG image of a sensible size
#   checks.R flatten IN.bed OUT.bed N K       copies IN.bed with every genotype of SNP K set to
#                                             homozygous allele 1 (N individuals)
#   checks.R flat TABLE REFERENCE K           SNP K has NA results, the other rows are unchanged
#   checks.R interaction OUTPUT PAIR PAIR.info PC3 PC3.info
#                                             main-effect odds ratios of the interaction script equal
#                                             those of clogit on the -pc3 output, same matched sets

suppressPackageStartupMessages(library(survival))

args <- commandArgs(TRUE)
fault <- function(...) {
  message("FAILED: ", ...)
  quit(save = "no", status = 1)
}
read_table <- function(file) read.delim(file, colClasses = c(SNP = "character", CHR = "character",
                                                             A1 = "character", A2 = "character"))
close_to <- function(a, b, relative = 1e-5) abs(a - b) <= relative * pmax(abs(a), abs(b)) + 1e-12

mode <- args[1]
if (mode == "assoc") {
  table <- read_table(args[2])
  tdt <- read.table(args[3], header = TRUE, colClasses = c(SNP = "character"))
  bim <- read.table(args[4], colClasses = "character")
  causal <- args[5]
  true_or <- as.numeric(args[6])
  expected <- c("SNP", "CHR", "BP", "A1", "A2", "NSETS", "CHISQ", "P", "OR", "L95", "U95", "BETA", "SE", "A1FREQ")
  if (!identical(names(table), expected)) fault("header ", paste(names(table), collapse = " "))
  if (!identical(table$SNP, bim$V2) || !identical(table$A1, bim$V5) || !identical(table$A2, bim$V6))
    fault("the rows are not the .bim's SNPs in order with its alleles")
  if (!identical(table$SNP, tdt$SNP)) fault("plink1.9 --tdt lists other SNPs")
  # PLINK prints 4 significant digits: ours must round to its figure.
  digits <- ifelse(tdt$CHISQ == 0, 0, 10^(floor(log10(abs(tdt$CHISQ))) - 3))
  off <- which(is.na(table$CHISQ) | abs(table$CHISQ - tdt$CHISQ) > 0.5 * digits * (1 + 1e-6) + 1e-12)
  if (length(off) > 0)
    fault(length(off), " SNPs differ from plink1.9 --tdt, first ", table$SNP[off[1]], ": ",
          table$CHISQ[off[1]], " against ", tdt$CHISQ[off[1]])
  if (!all(close_to(table$P, pchisq(table$CHISQ, 1, lower.tail = FALSE), 1e-4)))
    fault("P is not the chi-square's p-value")
  # At most 1000 SNPs: every SNP has an odds ratio; on -pc3 output it is PLINK's T/U.
  if (anyNA(table$OR) || anyNA(table$L95) || anyNA(table$U95)) fault("a SNP lacks its odds ratio")
  if (!all(table$L95 < table$OR & table$OR < table$U95)) fault("an odds ratio outside its interval")
  if (!all(close_to(table$OR, tdt$OR, 1e-3))) fault("odds ratios differ from PLINK's T/U")
  row <- table[table$SNP == causal, ]
  if (!(row$P < 1e-8)) fault("the causal SNP has P ", row$P)
  if (!(row$L95 <= true_or && true_or <= row$U95))
    fault("the causal SNP's interval ", row$L95, " to ", row$U95, " misses ", true_or)
  cat(sprintf("%d SNPs equal to plink1.9 --tdt; causal SNP %s: chi-square %g, P %g, OR %g (%g to %g)\n",
              nrow(table), causal, row$CHISQ, row$P, row$OR, row$L95, row$U95))
} else if (mode == "png") {
  con <- file(args[2], "rb")
  head <- readBin(con, "raw", 24)
  close(con)
  if (length(head) < 24 || !identical(head[1:8], as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a))) ||
      rawToChar(head[13:16]) != "IHDR")
    fault(args[2], " is not a PNG file")
  size <- function(bytes) sum(as.integer(bytes) * 256^(3:0))
  width <- size(head[17:20])
  height <- size(head[21:24])
  if (width < 600 || height < 600 || file.size(args[2]) < 5000)
    fault(args[2], " is ", width, " x ", height, " pixels, ", file.size(args[2]), " bytes")
} else if (mode == "flatten") {
  n <- as.integer(args[4])
  k <- as.integer(args[5])
  block <- (n + 3) %/% 4
  bytes <- readBin(args[2], "raw", file.size(args[2]))
  bytes[3 + (k - 1) * block + seq_len(block)] <- as.raw(0)
  writeBin(bytes, args[3])
} else if (mode == "flat") {
  flat <- read_table(args[2])
  reference <- read_table(args[3])
  k <- as.integer(args[4])
  if (nrow(flat) != nrow(reference)) fault("the table lost rows")
  if (!all(is.na(flat[k, c("CHISQ", "P", "OR", "L95", "U95", "BETA", "SE")]))) fault("SNP ", k, " has results")
  if (flat$SNP[k] != reference$SNP[k]) fault("SNP ", k, " lost its name")
  if (!identical(flat[-k, ], reference[-k, ])) fault("other SNPs changed")
  if (flat$A1FREQ[k] != 1) fault("SNP ", k, " has A1FREQ ", flat$A1FREQ[k], ", not 1")
} else if (mode == "interaction") {
  lines <- readLines(args[2])
  pair_bim <- read.table(paste0(args[3], ".bim"), colClasses = "character")
  reported <- sapply(pair_bim$V2, function(snp) {
    fields <- strsplit(grep(paste0("^", snp, "\tmain effects\t"), lines, value = TRUE), "\t")[[1]]
    as.numeric(fields[3:5])
  })
  if (!is.numeric(reported) || anyNA(reported)) fault("no main-effect odds ratios in ", args[2])
  # The matched sets of the pair run that hold a typed pseudocontrol, named by family and case.
  pair_fam <- read.table(paste0(args[3], ".fam"), colClasses = "character")
  pair_info <- read.table(args[4], colClasses = "character")
  codes <- function(prefix, snps) {
    bim <- read.table(paste0(prefix, ".bim"), colClasses = "character")
    n <- nrow(read.table(paste0(prefix, ".fam"), colClasses = "character"))
    block <- (n + 3) %/% 4
    bytes <- readBin(paste0(prefix, ".bed"), "raw", file.size(paste0(prefix, ".bed")))
    sapply(match(snps, bim$V2), function(k) {
      b <- as.integer(bytes[3 + (k - 1) * block + (seq_len(n) - 1) %/% 4 + 1])
      code <- bitwAnd(bitwShiftR(b, 2 * ((seq_len(n) - 1) %% 4)), 3L)
      c(2, NA, 1, 0)[code + 1]
    })
  }
  g <- codes(args[3], pair_bim$V2)
  typed <- pair_info$V2 != pair_info$V3 & !is.na(g[, 1]) & !is.na(g[, 2])
  keep <- unique(paste(pair_info$V1, pair_info$V3)[typed])
  pc3_fam <- read.table(paste0(args[5], ".fam"), colClasses = "character")
  pc3_info <- read.table(args[6], colClasses = "character")
  in_pair <- paste(pc3_info$V1, pc3_info$V3) %in% keep
  g3 <- codes(args[5], pair_bim$V2)
  case <- as.numeric(pc3_fam$V6 == "2")
  for (s in 1:2) {
    fit <- clogit(case[in_pair] ~ g3[in_pair, s] + strata(pc3_info$V4[in_pair]))
    b <- unname(coef(fit))
    se <- sqrt(fit$var[1, 1])
    expected <- exp(c(b, b - qnorm(0.975) * se, b + qnorm(0.975) * se))
    if (!all(close_to(reported[, s], expected)))
      fault(pair_bim$V2[s], ": interaction script ", paste(reported[, s], collapse = " "),
            ", -pc3 fit ", paste(signif(expected, 6), collapse = " "))
  }
  cat(sprintf("main-effect odds ratios equal to the -pc3 fits on %d sets: %s %g, %s %g\n",
              length(keep), pair_bim$V2[1], reported[1, 1], pair_bim$V2[2], reported[1, 2]))
} else {
  fault("unknown mode ", mode)
}
