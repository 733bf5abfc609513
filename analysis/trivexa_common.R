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

# Genomic inflation factor: median chi-square over its expected median under the null, for tests of
# `df` degrees of freedom (2 for the genotypic model's test).
inflation <- function(chisq, df = 1) {
  chisq <- chisq[is.finite(chisq)]
  if (length(chisq) == 0) return(NA)
  median(chisq) / qchisq(0.5, df)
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

# The points of a scatter that drawing can leave out without a visible change: of the points
# `thinned` (those with P > 0.01, the bulk of a genome-wide plot), only the first in each pixel of the
# device for each colour `group` is drawn; every other point is drawn. Called after the plot's
# coordinates are set. A plot of millions of SNPs then draws a few hundred thousand points at most.
drawn_points <- function(x, y, thinned, group) {
  drawn <- !thinned
  candidates <- which(thinned)
  if (length(candidates) == 0) return(drawn)
  px <- round(grconvertX(x[candidates], "user", "device"))
  py <- round(grconvertY(y[candidates], "user", "device"))
  group <- if (length(group) == 1) group else group[candidates]
  drawn[candidates[!duplicated((px * 1e5 + py) * 64 + group)]] <- TRUE
  drawn
}

# The names of the SNPs at `rows`: `snp` is the names or a function that reads them.
snp_names <- function(snp, rows) if (is.function(snp)) snp(rows) else snp[rows]

# Where a label of `width` (in user units) goes: right of its point (pos 4), or left of it (pos 2) when
# it would run past the plot's right edge.
label_side <- function(x, width) ifelse(x + width * 1.15 > par("usr")[2], 2, 4)

# -log10 P along the genome. Labelled: the SNP with the smallest P and the SNPs past the genome-wide
# line (when more than ten are past it, the best of each chromosome, so that a peak of many SNPs
# does not bury its own label).
manhattan_plot <- function(file, chr, bp, p, snp, title, out) {
  kept <- which(is.finite(p))
  chr <- chr[kept]; bp <- as.numeric(bp[kept]); p <- p[kept]; y <- neglog10(p)
  codes <- unique(chr)
  order_chr <- codes[order(suppressWarnings(as.numeric(codes)), codes)]
  start_png(file, 2000, 900)
  on.exit(dev.off())
  if (length(y) == 0) return(no_points(title))
  index <- match(chr, order_chr)
  by_chromosome <- split(bp, index)
  low <- vapply(by_chromosome, min, 0); high <- vapply(by_chromosome, max, 0)
  rm(by_chromosome)
  widths <- high - low
  gap <- max(1, 0.02 * max(bp))
  offsets <- c(0, cumsum(widths + gap))[seq_along(order_chr)]
  x <- offsets[index] + bp - low[index]
  centres <- offsets + widths / 2
  start <- offsets[length(offsets)] + widths[length(widths)] + gap
  group <- (index - 1) %% 2 + 1
  colour <- palette_chromosomes[group]
  top <- max(8, max(y) * 1.12)
  plot(NA, xaxt = "n", xlab = "Chromosome", ylab = expression(-log[10](italic(P))), ylim = c(0, top),
       bty = "l", xaxs = "i", xlim = c(-0.01 * start, start * 1.01))
  drawn <- drawn_points(x, y, p > 0.01, group)
  points(x[drawn], y[drawn], pch = 20, cex = 0.6, col = colour[drawn])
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
  names <- snp_names(snp, kept[labelled])
  side <- label_side(x[labelled], strwidth(names, cex = 0.75))
  text(x[labelled], y[labelled], names, pos = side, offset = 0.5, cex = 0.75, xpd = NA)
  hits <- sum(y > -log10(genome_wide))
  legend("topright", bty = "n", cex = 0.85, inset = c(0, -0.02),
         legend = sprintf("%s SNP%s past the genome-wide line", format(hits, big.mark = ","),
                          if (hits == 1) "" else "s"))
}

# Observed against expected -log10 P with a 95% band. When the largest values lie far beyond the
# band, the y axis stops above the band so that the bulk stays readable, and the points beyond are
# drawn on the axis's top as triangles, each named (the farthest five when there are more).
qq_plot <- function(file, p, chisq, snp, title, out, df = 1) {
  kept <- which(is.finite(p))
  p <- p[kept]
  start_png(file, 1100, 1100)
  on.exit(dev.off())
  n <- length(p)
  if (n == 0) return(no_points(title))
  ranks <- order(p, method = "radix")
  observed <- neglog10(p[ranks])
  expected <- -log10(ppoints(n))
  band_at <- function(k) list(upper = -log10(qbeta(0.025, k, n - k + 1)), lower = -log10(qbeta(0.975, k, n - k + 1)))
  cap <- max(band_at(1)$upper, expected[1]) * 1.5
  capped <- observed > cap
  top <- if (any(capped)) cap else max(observed, band_at(1)$upper) * 1.05
  plot(NA, xlim = c(0, expected[1] * 1.05), ylim = c(0, top), bty = "l",
       xlab = expression(Expected ~ -log[10](italic(P))), ylab = expression(Observed ~ -log[10](italic(P))))
  title(main = title, adj = 0, cex.main = 0.95)
  mtext(basename(out), side = 3, line = 0.4, adj = 1, cex = 0.8, col = "grey40")
  # The band and the points at the ranks that are drawn: the band is smooth at the scale of a pixel.
  drawn <- !capped & drawn_points(expected, observed, p[ranks] > 0.01, 1)
  ends <- drawn
  ends[c(1, n)] <- TRUE
  k <- which(ends)
  band <- band_at(k)
  polygon(c(expected[k], rev(expected[k])), c(band$upper, rev(band$lower)), col = colour_band, border = NA)
  abline(0, 1, col = colour_line)
  points(expected[drawn], observed[drawn], pch = 20, cex = 0.7, col = palette_chromosomes[1])
  lambda <- inflation(chisq, df)
  notes <- c(sprintf("\u03bb = %s: the median chi-square over its null value %s", sprintf("%.3f", lambda),
                     sprintf("%.3f", qchisq(0.5, df))),
             "(1 when the SNPs follow the null; above 1, inflation)",
             sprintf("%s SNPs, 95%% band of the null", format(n, big.mark = ",")))
  if (any(capped)) {
    beyond <- which(capped)
    points(expected[beyond], rep(top, length(beyond)), pch = 17, cex = 1.1, col = colour_line, xpd = NA)
    # Each name below its triangle, one line lower than the name of the triangle to its right, so
    # that the names of neighbours do not overlap; a name is set to end at its triangle on the right.
    named <- head(beyond, 5)
    line_height <- strheight("M", cex = 0.75) * 1.6
    text(expected[named], top - line_height * seq_along(named), snp_names(snp, kept[ranks[named]]), cex = 0.75,
         adj = c(ifelse(expected[named] > expected[1] * 0.85, 1, 0.5), 0.5), xpd = NA)
    notes <- c(notes, sprintf("%d SNP%s beyond the axis (triangles), up to -log10 P = %.1f", sum(capped),
                              if (sum(capped) == 1) "" else "s", observed[1]))
  }
  # Below the diagonal, on the right, a QQ plot has no points.
  legend("bottomright", bty = "n", cex = 0.85, legend = notes, text.col = c("black", "grey30", "black", colour_line))
}

# Both plots, OUT.manhattan.png and OUT.qq.png: each drawn under a temporary name in its folder
# (NAME.tmp.XXXXXX) and both renamed when both are complete, so that an error or an interruption
# leaves earlier plots as they were and no partial one.
# `snp` is the SNP names, or a function that gives the names of the rows asked for.
write_plots <- function(out, chr, bp, p, chisq, snp, nsets, df = 1) {
  title <- plot_title(nsets, length(p))
  files <- paste0(out, c(".manhattan.png", ".qq.png"))
  with_temporary_files(files, function(temporary) {
    manhattan_plot(temporary[1], chr, bp, p, snp, title, out)
    qq_plot(temporary[2], p, chisq, snp, title, out, df)
  })
}

# Runs `write(temporary)` with a temporary name for each of `files` (FILE.tmp.XXXXXX beside it),
# then gives each its final name. An error or an interrupt removes the temporary files first.
with_temporary_files <- function(files, write) {
  temporary <- vapply(files, function(f)
    tempfile(pattern = paste0(basename(f), ".tmp."), tmpdir = dirname(f)), "")
  remove <- function() unlink(temporary[file.exists(temporary)])
  withCallingHandlers(write(temporary),
                      error = function(e) remove(),
                      interrupt = function(e) remove())
  for (k in seq_along(files))
    if (!file.rename(temporary[k], files[k])) {
      remove()
      fail("cannot write ", files[k])
    }
  invisible(files)
}

# Columns of a tab-separated table with a header: `types` names them with a value of their type
# (scan's `what`); the others are skipped. A large table is read in pieces of whole lines on up to
# eight processes at once (forked, where the system has fork). The result has the layout of the
# pieces (their first byte and number of lines) as the attribute "pieces", for table_texts.
read_table_columns <- function(file, types) {
  header_line <- readLines(file, n = 1, warn = FALSE)
  header <- strsplit(header_line, "\t")[[1]]
  what <- table_what(header, types)
  first <- nchar(header_line, type = "bytes") + 1
  size <- file.size(file)
  workers <- if (.Platform$OS.type == "unix" && size > 32e6) min(8L, parallel::detectCores()) else 1L
  # Each piece starts at the first line that begins at or after its share of the bytes.
  bounds <- first + round((size - first) * (0:workers) / workers)
  starts <- unique(c(first, vapply(bounds[-c(1, workers + 1)], function(b) next_line_start(file, b, size), 0), size))
  pieces <- data.frame(from = starts[-length(starts)], to = starts[-1])
  read_piece <- function(j) {
    lines <- count_lines(file, pieces$from[j], pieces$to[j])
    list(lines = lines, values = scan_lines(file, pieces$from[j], lines, what))
  }
  parts <- if (workers > 1) parallel::mclapply(seq_len(nrow(pieces)), read_piece, mc.cores = workers)
           else lapply(seq_len(nrow(pieces)), read_piece)
  failed <- vapply(parts, function(part) is.null(part) || inherits(part, "try-error"), FALSE)
  if (any(failed)) stop(if (is.null(parts[[which(failed)[1]]])) paste("cannot read", file) else attr(parts[[which(failed)[1]]], "condition"))
  result <- lapply(names(types), function(name)
    c(types[[name]][0], unlist(lapply(parts, function(part) part$values[[name]]), use.names = FALSE)))
  names(result) <- names(types)
  pieces$lines <- vapply(parts, function(part) part$lines, 0)
  attr(result, "pieces") <- pieces
  result
}

# The texts of `column` at the data rows `rows` of a table that read_table_columns read: the lines
# are found by their newlines in the bytes of the pieces that hold them (the pieces at once).
table_texts <- function(file, columns, column, rows) {
  header <- strsplit(readLines(file, n = 1, warn = FALSE), "\t")[[1]]
  field <- match(column, header)
  if (is.na(field)) stop("the table has no column ", column)
  pieces <- attr(columns, "pieces")
  before <- c(0, cumsum(pieces$lines))
  piece <- findInterval(rows - 1, before)
  used <- unique(piece)
  lines <- if (.Platform$OS.type == "unix" && length(used) > 1)
    parallel::mclapply(used, function(j) piece_lines(file, pieces$from[j], rows[piece == j] - before[j]),
                       mc.cores = min(8L, length(used)))
  else lapply(used, function(j) piece_lines(file, pieces$from[j], rows[piece == j] - before[j]))
  texts <- character(length(rows))
  for (k in seq_along(used)) {
    if (!is.character(lines[[k]])) stop("cannot read ", file)
    texts[piece == used[k]] <- vapply(strsplit(lines[[k]], "\t", fixed = TRUE), function(f) f[field], "")
  }
  texts
}

# The lines `at` (1-based, in the order given) of the text that begins at byte `from`.
piece_lines <- function(file, from, at) {
  con <- file(file, "rb")
  on.exit(close(con))
  seek(con, from)
  found <- character(length(at))
  line <- 0
  carry <- raw(0)
  last <- max(at)
  while (line < last) {
    bytes <- readBin(con, "raw", 8e6)
    if (length(bytes) == 0) {
      if (length(carry) > 0) found[at == line + 1] <- rawToChar(carry)
      break
    }
    newlines <- which(bytes == as.raw(10))
    for (h in which((line + seq_along(newlines)) %in% at)) {
      start <- if (h == 1) 1 else newlines[h - 1] + 1
      text <- c(if (h == 1) carry, if (newlines[h] > start) bytes[start:(newlines[h] - 1)])
      found[at == line + h] <- rawToChar(text)
    }
    carry <- if (length(newlines) == 0) c(carry, bytes)
             else if (newlines[length(newlines)] < length(bytes)) bytes[(newlines[length(newlines)] + 1):length(bytes)]
             else raw(0)
    line <- line + length(newlines)
  }
  found
}

table_what <- function(header, types) {
  missing_columns <- setdiff(names(types), header)
  if (length(missing_columns) > 0) stop("the table has no column ", missing_columns[1])
  last <- max(match(names(types), header))
  what <- lapply(header[seq_len(last)], function(name) if (name %in% names(types)) types[[name]] else NULL)
  names(what) <- header[seq_len(last)]
  what
}

scan_lines <- function(file, from, lines, what) {
  if (lines == 0) return(lapply(what, function(w) w[0]))
  con <- file(file, "rb")
  on.exit(close(con))
  seek(con, from)
  scan(con, what = what, nlines = lines, sep = "\t", quote = "", flush = TRUE, na.strings = "NA", quiet = TRUE)
}

# The lines from byte `from` up to byte `to` (a last line without its newline counts).
count_lines <- function(file, from, to) {
  con <- file(file, "rb")
  on.exit(close(con))
  seek(con, from)
  lines <- 0
  at <- from
  last <- as.raw(10)
  while (at < to) {
    bytes <- readBin(con, "raw", min(8e6, to - at))
    if (length(bytes) == 0) break
    lines <- lines + sum(bytes == as.raw(10))
    at <- at + length(bytes)
    last <- bytes[length(bytes)]
  }
  if (at > from && last != as.raw(10)) lines <- lines + 1
  lines
}

# The first byte of the first line that begins at or after byte `at` (0-based).
next_line_start <- function(file, at, size) {
  con <- file(file, "rb")
  on.exit(close(con))
  seek(con, at - 1)
  position <- at - 1
  repeat {
    bytes <- readBin(con, "raw", 65536)
    if (length(bytes) == 0) return(size)
    newline <- which(bytes == as.raw(10))
    if (length(newline) > 0) return(position + newline[1])
    position <- position + length(bytes)
  }
}

# A progress line on standard error when it is a terminal (none in a log or a pipeline).
progress <- function(...) if (isatty(stderr())) message(script_name, ": ", ...)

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
