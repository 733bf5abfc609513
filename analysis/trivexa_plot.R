#!/usr/bin/env Rscript
# Manhattan and QQ plots of a result table of trivexa-assoc (or of several such tables joined, as
# the workflow does); the usage below says what it writes. The plots appear under their names only
# when both are complete.

script_name <- "trivexa-plot"
usage <- c(
  "usage: trivexa-plot TABLE OUT [--sets N]",
  "",
  "Draws the Manhattan and QQ plots of a result table of trivexa-assoc (or of the workflow's",
  "results.tsv) and prints the genomic inflation factor lambda.",
  "",
  "  TABLE     the table, with at least the columns SNP, CHR, BP, NSETS, CHISQ and P",
  "  OUT       prefix of the plots OUT.manhattan.png and OUT.qq.png (its folder must exist)",
  "  --sets N  the number of matched sets, for the titles (default: the largest NSETS of the table,",
  "            which is smaller when no SNP has every case typed)",
  "  --help    this text")
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
source(file.path(dirname(script_file), "trivexa_common.R"))

args <- start_script(commandArgs(TRUE), 2)

run_script(function() {
  options_given <- parse_options(args[-(1:2)], "--sets")
  sets <- options_given[["--sets"]]
  if (!is.null(sets) && !grepl("^[0-9]+$", sets)) fail("--sets needs a whole number")
  check_output_folder(args[2])
  if (!file.exists(args[1])) fail("cannot open ", args[1])
  header <- strsplit(readLines(args[1], n = 1, warn = FALSE), "\t")[[1]]
  missing_columns <- setdiff(c("SNP", "CHR", "BP", "NSETS", "CHISQ", "P"), header)
  if (length(missing_columns) > 0) fail(args[1], " has no column ", missing_columns[1])
  # Only the columns the plots need are read, the SNP names only of the SNPs that are labelled,
  # which keeps a table of millions of SNPs to seconds.
  progress("reading ", args[1])
  results <- read_table_columns(args[1], list(CHR = "", BP = 0, NSETS = 0, CHISQ = 0, P = 0))
  names_of <- function(rows) table_texts(args[1], results, "SNP", rows)
  progress("drawing the plots of ", length(results$P), " SNPs")
  # The table gives the sets with a typed case per SNP; their largest number is the study's count
  # unless no SNP has every case typed.
  if (is.null(sets)) sets <- if (length(results$NSETS) > 0) max(results$NSETS) else 0
  # The genotypic model's CHISQ is a 2-df test.
  df <- if ("BETA_HET" %in% header) 2 else 1
  write_plots(args[2], results$CHR, results$BP, results$P, results$CHISQ, names_of, as.numeric(sets), df)
  cat(sprintf("%s: %d SNPs, lambda %s; wrote %s.manhattan.png, %s.qq.png\n", script_name, length(results$P),
              format_number(inflation(results$CHISQ, df)), args[2], args[2]))
})
