#!/usr/bin/env Rscript
# Manhattan and QQ plots of a result table written by trivexa_assoc.R (or of several such tables
# joined, as the workflow does); the usage below says what it writes.

script_name <- "trivexa-plot"
usage <- c(
  "usage: trivexa-plot TABLE OUT",
  "",
  "Draws the Manhattan and QQ plots of a result table of trivexa-assoc (or of the workflow's",
  "results.tsv) and prints the genomic inflation factor lambda.",
  "",
  "  TABLE   the table, with at least the columns SNP, CHR, BP, NSETS, CHISQ and P",
  "  OUT     prefix of the plots OUT.manhattan.png and OUT.qq.png (its folder must exist)",
  "  --help  this text")
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
source(file.path(dirname(script_file), "trivexa_common.R"))

args <- start_script(commandArgs(TRUE), 2)

run_script(function() {
  if (length(args) > 2) fail("unknown argument ", args[3])
  check_output_folder(args[2])
  if (!file.exists(args[1])) fail("cannot open ", args[1])
  header <- strsplit(readLines(args[1], n = 1, warn = FALSE), "\t")[[1]]
  missing_columns <- setdiff(c("SNP", "CHR", "BP", "NSETS", "CHISQ", "P"), header)
  if (length(missing_columns) > 0) fail(args[1], " has no column ", missing_columns[1])
  results <- read.delim(args[1], colClasses = c(SNP = "character", CHR = "character"))
  # The table gives the sets with a typed case per SNP; their largest number is the study's count
  # unless no SNP has every case typed.
  write_plots(args[2], results$CHR, results$BP, results$P, results$CHISQ, results$SNP,
              if (nrow(results) > 0) max(results$NSETS) else 0)
  cat(sprintf("%s: %d SNPs, lambda %s; wrote %s.manhattan.png, %s.qq.png\n", script_name, nrow(results),
              format_number(inflation(results$CHISQ)), args[2], args[2]))
})
