# Shared by the shell tests of the analysis, the installed commands and the cluster run (sourced):
# a skipped test exits 77 with the missing tool named, a failed one exits 1 with its reason.

skip() {
    echo "SKIPPED: $* is not installed"
    exit 77
}

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# need TOOL...: each tool (a command, or one of the names below) is installed, else the test skips.
need() {
    local tool
    for tool in "$@"; do
        case $tool in
        R)
            command -v Rscript >/dev/null || skip "Rscript (r-base-core)"
            Rscript -e 'quit(status = !all(sapply(c("survival", "snpStats"), requireNamespace, quietly = TRUE)))' \
                >/dev/null 2>&1 || skip "the R package survival or snpStats (r-cran-survival, r-bioc-snpstats)"
            ;;
        numpy) /usr/bin/python3 -c 'import numpy' 2>/dev/null || skip "Python 3 with numpy (python3-numpy)" ;;
        *) command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || skip "$tool" ;;
        esac
    done
}
