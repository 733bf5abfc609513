# Shared helpers of the analysis scripts: starting a script, reading a trivexa output file set and
# its matched sets, decoding genotype blocks, writing the result table and drawing the Manhattan and
# QQ plots. Each script sets `script_name` and `usage`, loads this file from its own folder and calls
# start_script(); every user error ends it with one line on standard error and status 1.

fail <- function(...) {
  message(script_name, ": ", ...)
  quit(save = "no", status = 1)
}

# --help (or -h) anywhere prints the usage and ends with status 0; fewer than `positional` leading
# arguments that are no options end with the usage line and status 1. The R packages are loaded only
# then, so that --help works without them.
start_script <- function(args, positional) {
  if (any(args %in% c("--help", "-h"))) {
    cat(usage, sep = "\n")
    quit(save = "no", status = 0)
  }
  if (length(args) < positional || any(startsWith(args[seq_len(positional)], "-"))) {
    message(usage[1], "   (", script_name, " --help describes it)")
    quit(save = "no", status = 1)
  }
  debian <- c(survival = "r-cran-survival", snpStats = "r-bioc-snpstats")
  for (package in names(debian)) {
    loaded <- suppressWarnings(suppressPackageStartupMessages(
      require(package, character.only = TRUE, quietly = TRUE)))
    if (!loaded) fail("the R package ", package, " is not installed (Debian: ", debian[[package]], ")")
  }
  invisible(args)
}

# Runs the script's body: an R error that no check foresaw still ends with one line, not a traceback.
run_script <- function(body) {
  tryCatch(body(), error = function(e) fail(gsub("\\s*\n\\s*", " ", conditionMessage(e))))
  invisible()
}

# The folder of an output prefix exists and is writable; checked before anything is read.
check_output_folder <- function(out) {
  folder <- dirname(out)
  if (!dir.exists(folder)) fail("the output folder ", folder, " does not exist (output ", out, ")")
  if (file.access(folder, 2) != 0) fail("the output folder ", folder, " is not writable (output ", out, ")")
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
  if (!any(case))
    fail("the file set holds no cases: the tool found no trios; affected children need phenotype 2 ",
         "and both parents in their family")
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
       nsets = length(unique(set[case])), male = fam[, 5] == "1")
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

# Chromosome X SNPs (codes 23 and X): there a male's genotype, which PLINK writes homozygous, counts
# one copy of its allele.
on_chromosome_x <- function(chr) chr %in% c("23", "X")

# Copies of allele 1 at one SNP, for the analysis: at a chromosome X SNP a male's (rows `male`) count 0
# or 1.
analysed_copies <- function(column, on_x, male) {
  g <- allele1_copies(column)
  if (on_x) g[male] <- g[male] / 2
  g
}

# A conditional logistic fit's odds ratio for its coefficient k, with the 95% interval.
odds_ratio_interval <- function(fit, k = 1) {
  b <- unname(coef(fit)[k])
  se <- sqrt(fit$var[k, k])
  exp(c(b, b - qnorm(0.975) * se, b + qnorm(0.975) * se))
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
  odds_ratio_interval(fit)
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

# The plots: a colour-blind-safe palette (Okabe and Ito), PLINK's chromosome numbers 23 to 26 shown
# by name, and titles that say what was tested.
palette_chromosomes <- c("#0072B2", "#E69F00")
colour_line <- "#D55E00"
colour_band <- "grey88"
genome_wide <- 5e-8

chromosome_label <- function(chr) {
  names <- c("23" = "X", "24" = "Y", "25" = "XY", "26" = "MT")
  ifelse(chr %in% names(names), names[chr], chr)
}

plot_title <- function(nsets, nsnps) {
  sprintf("Conditional score test, %s matched sets, %s SNPs", format(nsets, big.mark = ","),
          format(nsnps, big.mark = ","))
}

start_png <- function(file, width, height) {
  png(file, width = width, height = height, res = 150, type = "cairo")
  par(mar = c(4.5, 4.5, 3.5, 1), las = 1)
}

no_points <- function(title) {
  plot.new()
  title(main = paste0(title, ": no SNP with a p-value"))
}

# -log10 P along the genome. Labelled: the SNP with the smallest P and the SNPs past the genome-wide
# line (when more than ten are past it, the best of each chromosome, so that a peak of many SNPs
# does not bury its own label).
manhattan_plot <- function(file, chr, bp, p, snp, title, out) {
  keep <- is.finite(p)
  chr <- chr[keep]; bp <- as.numeric(bp[keep]); y <- neglog10(p[keep]); snp <- snp[keep]
  order_chr <- unique(chr[order(suppressWarnings(as.numeric(chr)), chr)])
  start_png(file, 2000, 900)
  on.exit(dev.off())
  if (length(y) == 0) return(no_points(title))
  x <- numeric(length(y)); centres <- numeric(length(order_chr)); start <- 0
  for (k in seq_along(order_chr)) {
    on <- chr == order_chr[k]
    span <- range(bp[on])
    x[on] <- start + bp[on] - span[1]
    centres[k] <- start + (span[2] - span[1]) / 2
    start <- start + span[2] - span[1] + max(1, 0.02 * max(bp))
  }
  colour <- palette_chromosomes[(match(chr, order_chr) - 1) %% 2 + 1]
  top <- max(8, max(y) * 1.12)
  plot(x, y, pch = 20, cex = 0.6, col = colour, xaxt = "n", xlab = "Chromosome",
       ylab = expression(-log[10](italic(P))), ylim = c(0, top), bty = "l", xaxs = "i",
       xlim = c(-0.01 * start, start * 1.01))
  title(main = title, adj = 0, cex.main = 1.1)
  mtext(basename(out), side = 3, line = 0.4, adj = 1, cex = 0.8, col = "grey40")
  axis(1, at = centres, labels = chromosome_label(order_chr), tick = FALSE, las = if (length(order_chr) > 12) 2 else 1,
       cex.axis = if (length(order_chr) > 12) 0.75 else 1)
  abline(h = -log10(genome_wide), col = colour_line, lty = 2)
  text(0, -log10(genome_wide), expression(5 %*% 10^-8), adj = c(0, -0.4), col = colour_line, cex = 0.8)
  past <- which(y > -log10(genome_wide))
  if (length(past) > 10) past <- unlist(lapply(split(past, chr[past]), function(k) k[which.max(y[k])]))
  labelled <- unique(c(which.max(y), past))
  points(x[labelled], y[labelled], pch = 21, cex = 1.1, bg = colour[labelled], col = "black")
  text(x[labelled], y[labelled], snp[labelled], pos = 4, offset = 0.5, cex = 0.75, xpd = NA)
  hits <- sum(y > -log10(genome_wide))
  legend("topright", bty = "n", cex = 0.85, inset = c(0, -0.02),
         legend = sprintf("%s SNP%s past the genome-wide line", format(hits, big.mark = ","),
                          if (hits == 1) "" else "s"))
}

# Observed against expected -log10 P with a 95% band. When the largest values lie far beyond the
# band, the y axis stops above the band so that the bulk stays readable, and the points beyond are
# drawn on the axis's top as triangles, the farthest named.
qq_plot <- function(file, p, chisq, snp, title, out) {
  keep <- is.finite(p)
  p <- p[keep]; snp <- snp[keep]
  start_png(file, 1100, 1100)
  on.exit(dev.off())
  n <- length(p)
  if (n == 0) return(no_points(title))
  ranks <- order(p)
  observed <- neglog10(p[ranks])
  expected <- -log10(ppoints(n))
  k <- seq_len(n)
  upper <- -log10(qbeta(0.025, k, n - k + 1))
  lower <- -log10(qbeta(0.975, k, n - k + 1))
  cap <- max(upper[1], expected[1]) * 1.5
  capped <- observed > cap
  top <- if (any(capped)) cap else max(observed, upper[1]) * 1.05
  plot(NA, xlim = c(0, expected[1] * 1.05), ylim = c(0, top), bty = "l",
       xlab = expression(Expected ~ -log[10](italic(P))), ylab = expression(Observed ~ -log[10](italic(P))))
  title(main = title, adj = 0, cex.main = 0.95)
  mtext(basename(out), side = 3, line = 0.4, adj = 1, cex = 0.8, col = "grey40")
  polygon(c(expected, rev(expected)), c(upper, rev(lower)), col = colour_band, border = NA)
  abline(0, 1, col = colour_line)
  points(expected[!capped], observed[!capped], pch = 20, cex = 0.7, col = palette_chromosomes[1])
  lambda <- inflation(chisq)
  notes <- c(sprintf("\u03bb = %s: the median chi-square over its null value 0.455", sprintf("%.3f", lambda)),
             "(1 when the SNPs follow the null; above 1, inflation)",
             sprintf("%s SNPs, 95%% band of the null", format(n, big.mark = ",")))
  if (any(capped)) {
    points(expected[capped], rep(top, sum(capped)), pch = 17, cex = 1.1, col = colour_line, xpd = NA)
    text(expected[1], top, snp[ranks][1], pos = 1, offset = 0.6, cex = 0.75, adj = 1, xpd = NA)
    notes <- c(notes, sprintf("%d SNP%s beyond the axis (triangles), up to -log10 P = %.1f", sum(capped),
                              if (sum(capped) == 1) "" else "s", observed[1]))
  }
  # Below the diagonal, on the right, a QQ plot has no points.
  legend("bottomright", bty = "n", cex = 0.85, legend = notes, text.col = c("black", "grey30", "black", colour_line))
}

write_plots <- function(out, chr, bp, p, chisq, snp, nsets) {
  title <- plot_title(nsets, length(p))
  manhattan_plot(paste0(out, ".manhattan.png"), chr, bp, p, snp, title, out)
  qq_plot(paste0(out, ".qq.png"), p, chisq, snp, title, out)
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
