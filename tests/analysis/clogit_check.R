# The independent check of trivexa-assoc: every SNP's statistics computed again with survival::clogit
# on the same matched sets and the same coding, and compared with the table.
#
#   clogit_check.R PREFIX INFO TABLE MODEL [ENV_FILE|-] [CONDITION_SNPS|-]
#
# CHISQ is clogit's score test (at the fit of the condition SNPs alone when there are any), BETA and
# SE its converged fit (coxph.control(eps = 1e-12, iter.max = 100)). The table prints 6 significant
# digits, so a value must equal clogit's up to that rounding and a relative 1e-6 beyond it. Where the
# fit reports an infinite coefficient, the table must have NA estimates, and the reverse. Ends with
# status 1 and a message on the first fault.

suppressPackageStartupMessages(library(survival))

args <- commandArgs(TRUE)
prefix <- args[1]; info_file <- args[2]; table_file <- args[3]; model <- args[4]
env_file <- if (length(args) >= 5 && args[5] != "-") args[5] else NULL
condition <- if (length(args) >= 6 && args[6] != "-") strsplit(args[6], ",")[[1]] else character(0)

fault <- function(...) {
  message("FAILED: ", ...)
  quit(save = "no", status = 1)
}

fam <- read.table(paste0(prefix, ".fam"), colClasses = "character")
bim <- read.table(paste0(prefix, ".bim"), colClasses = "character")
info <- read.table(info_file, colClasses = "character", fill = TRUE)
n <- nrow(fam)
case <- as.numeric(fam$V6 == "2")
set <- info$V4
male <- fam$V5 == "1"
table <- read.delim(table_file, colClasses = c(SNP = "character", CHR = "character", A1 = "character",
                                               A2 = "character"), na.strings = "NA")
if (nrow(table) != nrow(bim) || !identical(table$SNP, bim$V2)) fault("the table's rows are not the .bim's SNPs")

block <- (n + 3) %/% 4
bytes <- readBin(paste0(prefix, ".bed"), "raw", file.size(paste0(prefix, ".bed")))
copies <- function(k) {
  b <- as.integer(bytes[3 + (k - 1) * block + (seq_len(n) - 1) %/% 4 + 1])
  code <- bitwAnd(bitwShiftR(b, 2 * ((seq_len(n) - 1) %% 4)), 3L)
  c(2, NA, 1, 0)[code + 1]
}
on_x <- bim$V1 %in% c("23", "X")
# The model's coding of SNP k: a matrix of one or two columns.
coding <- function(k) {
  g <- copies(k)
  if (on_x[k]) g[male] <- g[male] / 2
  switch(model,
         additive = cbind(g),
         dominant = cbind(as.numeric(g >= 1)),
         recessive = cbind(as.numeric(g == 2)),
         genotypic = cbind(as.numeric(g == 1), as.numeric(g == 2)))
}
terms <- if (model == "genotypic") 2 else 1

environment <- rep(NA_real_, n)
if (!is.null(env_file)) {
  env <- read.table(env_file, colClasses = c("character", "character", "character"))
  values <- suppressWarnings(as.numeric(env$V3))
  key <- paste(fam$V1, fam$V2)
  value_of_case <- setNames(values, paste(env$V1, env$V2))[key]
  # The case's value is its set's.
  case_value <- setNames(value_of_case[case == 1], set[case == 1])
  environment <- unname(case_value[set])
}
condition_codes <- do.call(cbind, lapply(match(condition, bim$V2), coding))
if (length(condition) == 0) condition_codes <- matrix(0, n, 0)

control <- coxph.control(eps = 1e-12, iter.max = 100, toler.chol = 1e-14)
# A fit with its warnings caught: infinite is TRUE when clogit says a coefficient may be infinite.
fit_of <- function(formula, data, init = NULL) {
  infinite <- FALSE
  fit <- withCallingHandlers(
    if (is.null(init)) clogit(formula, data = data, control = control)
    else clogit(formula, data = data, control = control, init = init),
    warning = function(w) {
      if (grepl("infinite|converge", conditionMessage(w))) infinite <<- TRUE
      invokeRestart("muffleWarning")
    })
  list(fit = fit, infinite = infinite)
}

# Equal to the table's figure: within the rounding of 6 significant digits and a relative 1e-6.
same <- function(shown, exact) {
  if (is.na(shown) || is.na(exact)) return(is.na(shown) && is.na(exact))
  unit <- if (exact == 0) 0 else 10^(floor(log10(abs(exact))) - 5)
  abs(shown - exact) <= 0.5 * unit * (1 + 1e-9) + 1e-6 * abs(exact) + 1e-12
}
check <- function(k, column, exact) {
  if (!same(table[[column]][k], exact))
    fault(table$SNP[k], " ", column, ": table ", table[[column]][k], ", clogit ", format(exact, digits = 12))
}

checked <- 0
estimates <- 0
for (k in seq_len(nrow(bim))) {
  if (bim$V2[k] %in% condition) {
    if (!is.na(table$CHISQ[k])) fault(table$SNP[k], " is a condition SNP and has results")
    next
  }
  if (on_x[k] && model != "additive") {
    if (!is.na(table$CHISQ[k])) fault(table$SNP[k], " at X has results under the ", model, " model")
    next
  }
  g <- coding(k)
  d <- data.frame(case = case, set = set, e = environment)
  d$g <- g
  d$c <- condition_codes
  # The interaction as a column of its own, so that its coefficient comes right after g's.
  d$ge <- g * environment
  keep <- complete.cases(g) & complete.cases(condition_codes) & (is.null(env_file) | !is.na(environment))
  d <- d[keep, ]
  # Only sets whose case is kept.
  d <- d[d$set %in% d$set[d$case == 1], ]
  if (table$NSETS[k] != sum(d$case)) fault(table$SNP[k], " NSETS ", table$NSETS[k], ", sets ", sum(d$case))
  informative <- any(tapply(seq_len(nrow(d)), d$set, function(r) nrow(unique(cbind(d$g[r, , drop = FALSE])))) > 1)
  if (!informative) {
    if (!is.na(table$CHISQ[k])) fault(table$SNP[k], " has no informative set but a CHISQ")
    next
  }
  has_condition <- ncol(condition_codes) > 0
  gamma <- NULL
  if (has_condition) {
    base <- fit_of(case ~ c + strata(set), d)
    gamma <- unname(coef(base$fit))
    # Without a finite fit of the condition SNPs alone there is no test.
    if (base$infinite || anyNA(gamma)) {
      if (!is.na(table$CHISQ[k])) fault(table$SNP[k], ": the condition SNPs' fit is infinite, yet a CHISQ")
      next
    }
  }
  score_fit <- function(formula, extra) {
    init <- if (has_condition) c(rep(0, extra), gamma) else NULL
    f <- fit_of(formula, d, init)$fit
    # The degrees of freedom: the tested terms that are not aliased (clogit gives those NA).
    list(chisq = f$score, df = sum(!is.na(coef(f))) - length(gamma))
  }
  main <- if (has_condition) case ~ g + c + strata(set) else case ~ g + strata(set)
  test <- score_fit(main, terms)
  check(k, "CHISQ", test$chisq)
  check(k, "P", pchisq(test$chisq, test$df, lower.tail = FALSE))
  full <- if (is.null(env_file)) main else if (has_condition) case ~ g + ge + c + strata(set) else case ~ g + ge + strata(set)
  fitted <- fit_of(full, d, if (has_condition) c(rep(0, if (is.null(env_file)) terms else 2 * terms), gamma) else NULL)
  b <- unname(coef(fitted$fit))
  se <- sqrt(diag(fitted$fit$var))
  infinite <- fitted$infinite || any(!is.finite(b))
  columns <- if (model == "genotypic") list(c("BETA_HET", "SE_HET"), c("BETA_HOM", "SE_HOM")) else list(c("BETA", "SE"))
  if (infinite) {
    if (!is.na(table[[columns[[1]][1]]][k])) fault(table$SNP[k], ": clogit finds an infinite estimate, the table ", table[[columns[[1]][1]]][k])
  } else {
    for (t in seq_along(columns)) {
      check(k, columns[[t]][1], b[t])
      check(k, columns[[t]][2], se[t])
    }
    estimates <- estimates + 1
  }
  if (!is.null(env_file)) {
    test <- score_fit(full, 2 * terms)
    check(k, "CHISQ_2DF", test$chisq)
    check(k, "P_2DF", pchisq(test$chisq, test$df, lower.tail = FALSE))
    if (!infinite) {
      check(k, "BETA_GXE", b[2])
      check(k, "SE_GXE", se[2])
      check(k, "P_GXE", pchisq((b[2] / se[2])^2, 1, lower.tail = FALSE))
    }
  }
  checked <- checked + 1
}
cat(sprintf("%s: %d SNPs equal to clogit (%d with estimates), model %s%s%s\n", table_file, checked, estimates, model,
            if (is.null(env_file)) "" else ", with the environment",
            if (length(condition) == 0) "" else paste0(", conditional on ", paste(condition, collapse = ","))))
