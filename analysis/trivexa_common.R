# Shared helpers of the analysis scripts: reading a trivexa output file set and its matched sets,
# decoding genotype blocks, writing the result table and drawing the Manhattan and QQ plots.
# The scripts load this file from their own folder.

suppressPackageStartupMessages({
  library(survival)
  library(snpStats)
})

fail <- function(...) {
  message(script_name, ": ", ...)
  quit(save = "no", status = 1)
}

# The file-set prefix of a name that may end in .bed (any letter case).
file_set_prefix <- function(name) sub("\\.[bB][eE][dD]$", "", name)

read_fields <- function(file, what) {
  if (!file.exists(file)) fail("cannot open ", file)
  lines <- readLines(file, warn = FALSE)
  lines <- lines[grepl("[^[:space:]]", lines)]
  fields <- strsplit(trimws(lines), "[[:space:]]+")
  if (length(fields) == 0) return(matrix(character(0), 0, what))
  short <- which(lengths(fields) < what)
  if (length(short) > 0) fail(file, " line ", short[1], " has fewer than ", what, " fields")
  matrix(unlist(lapply(fields, `[`, seq_len(what))), ncol = what, byrow = TRUE)
}

# A .bim or .fam file: fields separated by any white space, six to a record; a list of six columns.
read_records <- function(file) {
  if (!file.exists(file)) fail("cannot open ", file)
  columns <- suppressWarnings(scan(file, what = rep(list(""), 6), quiet = TRUE))
  # scan pads a short last record with empty fields, which white space cannot delimit.
  if (length(columns[[6]]) > 0 && columns[[6]][length(columns[[6]])] == "")
    fail(file, " does not hold whole records of six fields")
  columns
}

read_bim <- function(prefix) {
  bim <- read_records(paste0(prefix, ".bim"))
  data.frame(chr = bim[[1]], snp = bim[[2]], bp = bim[[4]], a1 = bim[[5]], a2 = bim[[6]],
             stringsAsFactors = FALSE)
}

# The individuals of PREFIX.fam with their matched set and case flag. With an info file the set is
# its fourth column (the file lists the same individuals in the same order); without one the family
# ID is the set, which holds only while each family gave one trio.
read_sets <- function(prefix, info_file) {
  fam <- do.call(cbind, read_records(paste0(prefix, ".fam")))
  n <- nrow(fam)
  case <- fam[, 6] == "2"
  if (!is.null(info_file)) {
    info <- read_fields(info_file, 4)
    if (nrow(info) != n || any(info[, 1] != fam[, 1]) || any(info[, 2] != fam[, 2]))
      fail(info_file, " does not list the individuals of ", prefix, ".fam in their order: ",
           "give the info file of the run that wrote ", prefix)
    set <- info[, 4]
    pseudo <- info[, 2] != info[, 3]
  } else {
    case_key <- paste(fam[, 1], fam[, 2], sep = "\t")[case]
    owner <- sub("-pseudo-[0-9]+$", "", fam[, 2])
    pseudo <- !case & owner != fam[, 2] & paste(fam[, 1], owner, sep = "\t") %in% case_key
    if (any(pseudo) && anyDuplicated(fam[case, 1]))
      fail(prefix, ".fam has families with more than one case (a run with -xtrio): the family ID ",
           "does not identify the matched set there; give the run's info file with --info")
    set <- fam[, 1]
  }
  if (!any(pseudo))
    fail(prefix, ".fam holds no pseudocontrols: give a file set written by trivexa (its -o name), ",
         "not the study's own file set")
  if (is.null(info_file))
    message(script_name, ": no info file; the family ID serves as the matched set, ",
            "which is valid only with one trio per family")
  list(n = n, case = as.numeric(case), set = factor(set, levels = unique(set)),
       nsets = length(unique(set[case])))
}

# Opens PREFIX.bed and checks its header and size; returns the connection and the block size.
open_bed <- function(prefix, n, nsnps) {
  file <- paste0(prefix, ".bed")
  if (!file.exists(file)) fail("cannot open ", file)
  block <- (n + 3) %/% 4
  con <- file(file, "rb")
  header <- readBin(con, "raw", 3)
  if (length(header) < 3 || !identical(header, as.raw(c(0x6c, 0x1b, 0x01))))
    fail(file, " is not a SNP-major PLINK .bed file")
  if (file.size(file) != 3 + block * nsnps)
    fail(file, " has ", file.size(file), " bytes; ", nsnps, " SNPs of ", n,
         " individuals need ", 3 + block * nsnps)
  list(con = con, block = block, n = n)
}

# The next `count` SNPs as a SnpMatrix (individuals in rows). snpStats codes 0 missing, 1, 2, 3 for
# two, one and no copies of allele 1; the .bed's 2-bit codes are 0, 2, 3 for those and 1 for missing,
# four individuals to a byte, the first in the low bits. `byte_codes` decodes every byte value at once.
byte_codes <- local({
  recode <- as.raw(c(1, 0, 2, 3))
  v <- 0:255
  matrix(recode[rbind(v %% 4L, v %/% 4L %% 4L, v %/% 16L %% 4L, v %/% 64L) + 1L], nrow = 4)
})

read_snps <- function(bed, count, names) {
  bytes <- readBin(bed$con, "raw", bed$block * count)
  codes <- byte_codes[, as.integer(bytes) + 1L]
  dim(codes) <- c(4 * bed$block, count)
  if (4 * bed$block != bed$n) codes <- codes[seq_len(bed$n), , drop = FALSE]
  dimnames(codes) <- list(as.character(seq_len(bed$n)), names)
  new("SnpMatrix", codes)
}

# Copies of allele 1 per individual (NA when missing) from one column of a SnpMatrix.
allele1_copies <- function(column) {
  g <- as.integer(as.raw(column))
  ifelse(g == 0L, NA_integer_, 3L - g)
}

# Conditional odds ratio per copy of allele 1 with its 95% interval; NA when the likelihood has no
# finite maximum (every informative set points the same way).
clogit_or <- function(case, g, set) {
  infinite <- FALSE
  fit <- withCallingHandlers(
    tryCatch(clogit(case ~ g + strata(set)), error = function(e) NULL),
    warning = function(w) {
      if (grepl("infinite|converge", conditionMessage(w))) infinite <<- TRUE
      invokeRestart("muffleWarning")
    })
  if (is.null(fit) || infinite || !is.finite(coef(fit)[1])) return(c(NA, NA, NA))
  b <- unname(coef(fit)[1])
  se <- sqrt(fit$var[1, 1])
  exp(c(b, b - qnorm(0.975) * se, b + qnorm(0.975) * se))
}

format_number <- function(x) ifelse(is.na(x), "NA", sprintf("%.6g", x))

table_header <- c("SNP", "CHR", "BP", "A1", "A2", "NSETS", "CHISQ", "P", "OR", "L95", "U95")

table_lines <- function(bim, nsets, chisq, p, or) {
  paste(bim$snp, bim$chr, bim$bp, bim$a1, bim$a2, nsets, format_number(chisq), format_number(p),
        format_number(or[, 1]), format_number(or[, 2]), format_number(or[, 3]), sep = "\t")
}

# Genomic inflation factor: median 1-df chi-square over its expected median.
inflation <- function(chisq) {
  chisq <- chisq[is.finite(chisq)]
  if (length(chisq) == 0) return(NA)
  median(chisq) / qchisq(0.5, 1)
}

neglog10 <- function(p) -log10(pmax(p, .Machine$double.xmin))

manhattan_plot <- function(file, chr, bp, p, title) {
  keep <- is.finite(p)
  chr <- chr[keep]; bp <- as.numeric(bp[keep]); y <- neglog10(p[keep])
  order_chr <- unique(chr[order(suppressWarnings(as.numeric(chr)), chr)])
  png(file, width = 2000, height = 900, res = 150, type = "cairo")
  on.exit(dev.off())
  par(mar = c(4.5, 4.5, 3, 1))
  if (length(y) == 0) {
    plot.new(); title(main = paste(title, "- no SNP with a p-value")); return(invisible())
  }
  x <- numeric(length(y)); centres <- numeric(length(order_chr)); start <- 0
  for (k in seq_along(order_chr)) {
    on <- chr == order_chr[k]
    span <- range(bp[on])
    x[on] <- start + bp[on] - span[1]
    centres[k] <- start + (span[2] - span[1]) / 2
    start <- start + span[2] - span[1] + max(1, 0.02 * max(bp))
  }
  colour <- c("#1f4e9c", "#e08a1e")[(match(chr, order_chr) - 1) %% 2 + 1]
  top <- max(8, max(y) * 1.05)
  plot(x, y, pch = 20, cex = 0.6, col = colour, xaxt = "n", xlab = "Chromosome",
       ylab = expression(-log[10](italic(P))), ylim = c(0, top), main = title, bty = "l",
       xaxs = "i", xlim = c(-0.01 * start, start * 1.01))
  axis(1, at = centres, labels = order_chr, tick = FALSE, cex.axis = if (length(order_chr) > 12) 0.7 else 1)
  abline(h = -log10(5e-8), col = "#c0262d", lty = 2)
  text(0, -log10(5e-8), expression(5 %*% 10^-8), adj = c(0, -0.4), col = "#c0262d", cex = 0.8)
}

qq_plot <- function(file, p, chisq, title) {
  p <- p[is.finite(p)]
  png(file, width = 1100, height = 1100, res = 150, type = "cairo")
  on.exit(dev.off())
  par(mar = c(4.5, 4.5, 3, 1))
  n <- length(p)
  if (n == 0) {
    plot.new(); title(main = paste(title, "- no SNP with a p-value")); return(invisible())
  }
  observed <- sort(neglog10(p), decreasing = TRUE)
  expected <- -log10(ppoints(n))
  k <- seq_len(n)
  upper <- -log10(qbeta(0.025, k, n - k + 1))
  lower <- -log10(qbeta(0.975, k, n - k + 1))
  top <- max(observed, upper) * 1.05
  plot(NA, xlim = c(0, max(expected) * 1.05), ylim = c(0, top), bty = "l", main = title,
       xlab = expression(Expected ~ -log[10](italic(P))), ylab = expression(Observed ~ -log[10](italic(P))))
  polygon(c(expected, rev(expected)), c(upper, rev(lower)), col = "grey88", border = NA)
  abline(0, 1, col = "#c0262d")
  points(expected, observed, pch = 20, cex = 0.7, col = "#1f4e9c")
  lambda <- inflation(chisq)
  legend("topleft", bty = "n", cex = 1.2,
         legend = c(bquote(lambda == .(sprintf("%.3f", lambda))), paste(n, "SNPs")))
}

write_plots <- function(out, chr, bp, p, chisq) {
  title <- basename(out)
  manhattan_plot(paste0(out, ".manhattan.png"), chr, bp, p, title)
  qq_plot(paste0(out, ".qq.png"), p, chisq, title)
}

# Options after the positional arguments: a named list of the values given.
parse_options <- function(args, known, flags = character(0)) {
  values <- list()
  k <- 1
  while (k <= length(args)) {
    a <- args[k]
    if (a %in% flags) {
      values[[a]] <- TRUE
      k <- k + 1
    } else if (a %in% known) {
      if (k == length(args)) fail("option ", a, " needs a value")
      values[[a]] <- args[k + 1]
      k <- k + 2
    } else {
      fail("unknown argument ", a)
    }
  }
  values
}
