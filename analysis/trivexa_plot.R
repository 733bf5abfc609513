#!/usr/bin/env Rscript
# Manhattan and QQ plots of a result table written by trivexa_assoc.R (or of several such tables
# joined, as the workflow does):
#
#   Rscript analysis/trivexa_plot.R TABLE OUT
#
# writes OUT.manhattan.png and OUT.qq.png and prints the genomic inflation factor.

script_name <- "trivexa_plot"
script_file <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)[1])
source(file.path(dirname(script_file), "trivexa_common.R"))

args <- commandArgs(TRUE)
if (length(args) != 2) {
  message("usage: Rscript trivexa_plot.R TABLE OUT")
  quit(save = "no", status = 1)
}
if (!file.exists(args[1])) fail("cannot open ", args[1])
results <- read.delim(args[1], colClasses = c(SNP = "character", CHR = "character", A1 = "character",
                                              A2 = "character"))
missing_columns <- setdiff(c("CHR", "BP", "CHISQ", "P"), names(results))
if (length(missing_columns) > 0) fail(args[1], " has no column ", missing_columns[1])
write_plots(args[2], results$CHR, results$BP, results$P, results$CHISQ)
cat(sprintf("%s: %d SNPs, lambda %s; wrote %s.manhattan.png, %s.qq.png\n", script_name, nrow(results),
            format_number(inflation(results$CHISQ)), args[2], args[2]))
