#!/usr/bin/env Rscript
# The independent check of trivexa-assoc: recomputes every SNP of its OUT.tsv with survival::clogit
# on the same matched sets and the same coding, and fails when a value differs.
#
#   clogit_check.R PREFIX TABLE [--info FILE] [--model additive|dominant|recessive|genotypic]
#                  [--env FILE] [--condition SNP[,SNP...]]
#
# PREFIX is the file set the tool wrote, TABLE the OUT.tsv of `trivexa-assoc PREFIX OUT` run with
# the same --info, --model, --env and --condition. Each case with its pseudocontrols is a stratum; a
# SNP is coded as copies of A1 (additive; a male counts 0 or 1 at chromosome X, codes 23 and X),
# A1 carriers 1 (dominant), A1 homozygotes 1 (recessive), or two terms, heterozygous and homozygous
# for A1 (genotypic; at X SNPs only the additive model is defined, the others are NA there). For
# every SNP:
#   NSETS   the matched sets whose case is typed at the SNP (and has an --env value, and is typed at
#           the --condition SNPs), exactly;
#   CHISQ   the score test of the SNP's term(s) from clogit at 0 for them and, with --condition, the
#           fit of the condition SNPs alone for theirs; P from it with 1 or 2 df;
#   BETA SE (BETA_HET SE_HET BETA_HOM SE_HOM) from the clogit fit with the condition SNPs; NA where
#           the maximum is infinite (clogit warns, or a coefficient is not finite);
#   OR L95 U95 from BETA and SE; A1FREQ the frequency of A1 among the typed members of the sets
#           analysed (every set holds its parents' alleles; a male has one X allele);
#   with --env (FID IID VALUE of cases; NA missing; the case's value is its set's): BETA/SE of g in
#           case ~ g + g:e + strata(set), BETA_GXE SE_GXE OR_GXE and P_GXE (Wald) of g:e, CHISQ_2DF
#           P_2DF the score test of g and g:e together; sets whose case has no value are left out;
#   the condition SNPs themselves: NA everywhere but NSETS.
# Individuals without a code at the SNP or a condition SNP leave the analysis (clogit's na.omit).
#
# Tolerance: the table prints 6 significant digits, so a value v of the table passes against R's x
# when |v - x| <= 0.5 * 10^(floor(log10 |v|) - 5) + 1e-6 * s, half a unit in the table's last digit
# plus a relative 1e-6 of s = |x| (for BETA, SE and their interaction and genotype forms, s =
# max(|x|, SE): a log odds ratio near 0 is compared on the scale of its standard error; for CHISQ
# s = max(|x|, 1e-6)). NA must match NA. The first differences (up to 20) are printed; status 1.

args <- commandArgs(TRUE)
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
script_name <- "clogit_check"
usage <- c("usage: clogit_check.R PREFIX TABLE [--info FILE] [--model MODEL] [--env FILE] [--condition SNPS]")
source(file.path(dirname(script_file), "..", "..", "analysis", "trivexa_common.R"))
start_script(args, 2)

prefix <- file_set_prefix(args[1])
table_file <- args[2]
given <- parse_options(args[-(1:2)], c("--info", "--model", "--env", "--condition"))
model <- if (is.null(given[["--model"]])) "additive" else given[["--model"]]
if (!model %in% c("additive", "dominant", "recessive", "genotypic")) fail("unknown model ", model)
if (model == "genotypic" && !is.null(given[["--env"]])) fail("--env is checked with one-term models only")
# toler.chol below eps, as coxph.control asks of so small an eps.
control <- coxph.control(eps = 1e-12, iter.max = 100, toler.chol = 1e-13)

bim <- read_bim(prefix)
sets <- read_sets(prefix, given[["--info"]])
bed <- open_bed(prefix, sets$n, nrow(bim))
geno <- read_snps(bed, nrow(bim), bim$snp)
close(bed$con)
on_x <- on_chromosome_x(bim$chr)
copies <- function(k) analysed_copies(geno[, k], on_x[k], sets$male)
set_of_case <- tapply(seq_len(sets$n), sets$set, function(rows) rows[sets$case[rows] == 1][1])

# The environment: the case's value for every member of its set.
env <- NULL
if (!is.null(given[["--env"]])) {
  e <- read_fields(given[["--env"]], 3)
  fam <- do.call(cbind, read_records(paste0(prefix, ".fam")))
  value <- suppressWarnings(as.numeric(ifelse(e[, 3] == "NA", NA, e[, 3])))
  case_value <- value[match(paste(fam[, 1], fam[, 2]), paste(e[, 1], e[, 2]))]
  env <- case_value[set_of_case[as.integer(sets$set)]]
}

# The condition SNPs' terms (each in the model's coding).
condition <- if (is.null(given[["--condition"]])) character(0) else strsplit(given[["--condition"]], ",")[[1]]
if (any(!condition %in% bim$snp)) fail("unknown condition SNP")

coding <- function(g, k) {
  if (model == "additive" || on_x[k]) return(cbind(g = g))
  switch(model,
         dominant = cbind(g = as.numeric(g >= 1)),
         recessive = cbind(g = as.numeric(g == 2)),
         genotypic = cbind(het = as.numeric(g == 1), hom = as.numeric(g == 2)))
}
condition_terms <- NULL
for (name in condition) {
  k <- match(name, bim$snp)
  terms <- coding(copies(k), k)
  colnames(terms) <- paste0("c", k, "_", colnames(terms))
  condition_terms <- cbind(condition_terms, terms)
}

# One clogit fit, quietly: the fit, or NULL when it fails, with `infinite` set when clogit warns that
# a coefficient may be infinite or the fit did not converge.
fit_clogit <- function(y, x, strata, init = NULL) {
  infinite <- FALSE
  d <- data.frame(y = y, strata = strata)
  x <- as.matrix(x)
  fit <- withCallingHandlers(
    tryCatch(if (is.null(init)) clogit(y ~ x + strata(strata), data = d, control = control)
             else clogit(y ~ x + strata(strata), data = d, control = control, init = init),
             error = function(e) NULL),
    warning = function(w) {
      if (grepl("infinite|converge", conditionMessage(w))) infinite <<- TRUE
      invokeRestart("muffleWarning")
    })
  if (!is.null(fit)) fit$infinite <- infinite || any(!is.finite(coef(fit)))
  fit
}

na_row <- function(names) setNames(rep(NA_real_, length(names)), names)

expected_row <- function(k) {
  g <- copies(k)
  terms <- coding(g, k)
  one_term <- ncol(terms) == 1
  keep <- !is.na(g)
  if (!is.null(condition_terms)) keep <- keep & stats::complete.cases(condition_terms)
  if (!is.null(env)) keep <- keep & !is.na(env)
  nsets <- sum(sets$case[keep] == 1)
  r <- c(NSETS = nsets)
  stat_names <- if (model == "genotypic")
    c("CHISQ", "P", "BETA_HET", "SE_HET", "BETA_HOM", "SE_HOM", "A1FREQ")
  else c("CHISQ", "P", "BETA", "SE", "A1FREQ")
  if (!is.null(env)) stat_names <- c(stat_names, "BETA_GXE", "SE_GXE", "P_GXE", "CHISQ_2DF", "P_2DF")
  r <- c(r, na_row(stat_names))
  if (bim$snp[k] %in% condition) return(r)
  if (model != "additive" && on_x[k]) return(r)
  alleles <- ifelse(on_x[k] & sets$male, 1, 2)
  r["A1FREQ"] <- sum(g[keep]) / sum(alleles[keep])
  y <- sets$case[keep]
  strata <- droplevels(sets$set[keep])
  x <- terms[keep, , drop = FALSE]
  cond <- if (is.null(condition_terms)) NULL else condition_terms[keep, , drop = FALSE]
  # The score test of the SNP's terms at 0, the condition SNPs at their own fit.
  start <- NULL
  if (!is.null(cond)) {
    base <- fit_clogit(y, cond, strata)
    if (is.null(base)) return(r)
    start <- c(rep(0, ncol(x)), coef(base))
  }
  score_fit <- fit_clogit(y, cbind(x, cond), strata, if (is.null(start)) NULL else start)
  if (is.null(score_fit) || !is.finite(score_fit$score) || any(is.na(coef(score_fit)))) return(r)
  r["CHISQ"] <- score_fit$score
  r["P"] <- pchisq(score_fit$score, ncol(x), lower.tail = FALSE)
  full <- if (is.null(env)) score_fit else {
    gxe <- x[, 1] * env[keep]
    fit_clogit(y, cbind(x, gxe, cond), strata)
  }
  if (!is.null(env)) {
    both <- fit_clogit(y, cbind(x, x[, 1] * env[keep], cond), strata,
                       if (is.null(start)) NULL else c(0, 0, coef(base)))
    if (!is.null(both) && is.finite(both$score)) {
      r["CHISQ_2DF"] <- both$score
      r["P_2DF"] <- pchisq(both$score, 2, lower.tail = FALSE)
    }
  }
  if (is.null(full) || full$infinite) return(r)
  b <- unname(coef(full))
  se <- sqrt(diag(full$var))
  if (one_term) {
    r[c("BETA", "SE")] <- c(b[1], se[1])
  } else {
    r[c("BETA_HET", "SE_HET", "BETA_HOM", "SE_HOM")] <- c(b[1], se[1], b[2], se[2])
  }
  if (!is.null(env)) {
    r[c("BETA_GXE", "SE_GXE")] <- c(b[2], se[2])
    r["P_GXE"] <- 2 * pnorm(-abs(b[2] / se[2]))
  }
  r
}

# The table as written.
header <- strsplit(readLines(table_file, n = 1), "\t")[[1]]
expected_header <- c("SNP", "CHR", "BP", "A1", "A2", "NSETS", "CHISQ", "P",
                     if (model == "genotypic")
                       c("OR_HET", "L95_HET", "U95_HET", "BETA_HET", "SE_HET",
                         "OR_HOM", "L95_HOM", "U95_HOM", "BETA_HOM", "SE_HOM")
                     else c("OR", "L95", "U95", "BETA", "SE"),
                     "A1FREQ",
                     if (!is.null(env)) c("BETA_GXE", "SE_GXE", "OR_GXE", "P_GXE", "CHISQ_2DF", "P_2DF"))
differences <- character(0)
differ <- function(...) differences <<- c(differences, paste0(...))
if (!identical(header, expected_header))
  differ("the header is ", paste(header, collapse = " "), ", expected ", paste(expected_header, collapse = " "))
table <- read.delim(table_file, colClasses = "character", na.strings = character(0))
if (nrow(table) != nrow(bim)) differ(nrow(table), " rows for ", nrow(bim), " SNPs")
for (column in c("SNP", "CHR", "BP", "A1", "A2")) {
  bim_column <- c(SNP = "snp", CHR = "chr", BP = "bp", A1 = "a1", A2 = "a2")[[column]]
  if (column %in% names(table) && nrow(table) == nrow(bim) && !identical(table[[column]], bim[[bim_column]]))
    differ("column ", column, " is not the .bim's")
}
if (length(differences) > 0) {
  message(paste(differences, collapse = "\n"))
  quit(save = "no", status = 1)
}

number_of <- function(text) if (text == "NA") NA_real_ else as.numeric(text)
# Half a unit in the last of 6 significant digits of the printed value, plus 1e-6 of `scale`.
close_enough <- function(printed, x, scale) {
  if (is.na(printed) || is.na(x)) return(is.na(printed) && is.na(x))
  if (printed == 0) return(abs(x) <= 1e-6 * scale)
  half_unit <- 0.5 * 10^(floor(log10(abs(printed))) - 5)
  abs(printed - x) <= half_unit * (1 + 1e-9) + 1e-6 * scale
}

checked <- 0L
for (k in seq_len(nrow(bim))) {
  want <- expected_row(k)
  got <- function(name) number_of(table[[name]][k])
  where <- function(name) sprintf("%s %s: table %s, clogit %.10g", bim$snp[k], name, table[[name]][k], want[[name]])
  if (!identical(as.numeric(table$NSETS[k]), unname(want[["NSETS"]])))
    differ(bim$snp[k], " NSETS: table ", table$NSETS[k], ", clogit ", want[["NSETS"]])
  se_of <- function(name) {
    se_name <- sub("^BETA", "SE", name)
    if (is.na(want[[se_name]])) 0 else want[[se_name]]
  }
  for (name in setdiff(names(want), "NSETS")) {
    x <- unname(want[[name]])
    scale <- if (grepl("^(BETA|SE)", name)) max(abs(x), se_of(sub("^SE", "BETA", name)), na.rm = TRUE)
             else if (grepl("^CHISQ", name)) max(abs(x), 1e-6, na.rm = TRUE)
             else abs(x)
    if (!close_enough(got(name), x, scale)) differ(where(name))
  }
  # The odds ratios and their intervals from BETA and SE.
  for (suffix in if (model == "genotypic") c("_HET", "_HOM") else "") {
    b <- got(paste0("BETA", suffix))
    se <- got(paste0("SE", suffix))
    ors <- c(OR = exp(b), L95 = exp(b - qnorm(0.975) * se), U95 = exp(b + qnorm(0.975) * se))
    for (name in names(ors)) {
      column <- paste0(name, suffix)
      # BETA and SE are themselves rounded: the interval is compared to a relative 1e-4.
      printed <- got(column)
      ok <- if (is.na(ors[[name]])) is.na(printed) else !is.na(printed) && abs(printed - ors[[name]]) <= 1e-4 * ors[[name]]
      if (!ok) differ(sprintf("%s %s: table %s, from BETA and SE %.6g", bim$snp[k], column, table[[column]][k], ors[[name]]))
    }
  }
  if (!is.null(env)) {
    or_gxe <- exp(got("BETA_GXE"))
    printed <- got("OR_GXE")
    ok <- if (is.na(or_gxe)) is.na(printed) else !is.na(printed) && abs(printed - or_gxe) <= 1e-4 * or_gxe
    if (!ok) differ(sprintf("%s OR_GXE: table %s, from BETA_GXE %.6g", bim$snp[k], table$OR_GXE[k], or_gxe))
  }
  checked <- checked + 1L
}

if (length(differences) > 0) {
  message(sprintf("clogit_check: %d difference%s in %s (first %d):", length(differences),
                  if (length(differences) == 1) "" else "s", table_file, min(20, length(differences))))
  message(paste(head(differences, 20), collapse = "\n"))
  quit(save = "no", status = 1)
}
cat(sprintf("clogit_check: %d SNPs of %s equal clogit's (model %s%s%s)\n", checked, table_file, model,
            if (is.null(env)) "" else ", with --env", if (length(condition) == 0) "" else ", with --condition"))
