#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed tool on the shipped example and checks
# the installed manual pages and documents. Arguments: the build folder, the source folder and the cmake to use.
set -euo pipefail
build=$1
source=$2
cmake=${3:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/trivexa-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
tool="$work/prefix/bin/trivexa"
pages="$work/prefix/share/man/man1"
docs="$work/prefix/share/doc/trivexa"
[[ -x $tool ]] || { echo "not installed: $tool"; exit 1; }
# Every command in bin/ has its manual page, compressed; the copyright file and the changelog lie in
# the package's documentation folder.
for command in "$work/prefix/bin/"*; do
    page="$pages/$(basename "$command").1.gz"
    [[ -f $page ]] || { echo "not installed: $page"; exit 1; }
done
for file in "$docs/copyright" "$docs/changelog.Debian.gz"; do
    [[ -f $file ]] || { echo "not installed: $file"; exit 1; }
done

# The installed tool gives the reviewed output of the example run.
mkdir "$work/run"
cp "$source"/examples/trios.bed "$source"/examples/trios.bim "$source"/examples/trios.fam "$work/run/"
(cd "$work/run" && "$tool" -i trios.bed -o trios_pc3 -pc3 -info-fama trios_pc3.info -so)
for file in trios_pc3.bed trios_pc3.bim trios_pc3.fam trios_pc3.info; do
    cmp "$work/run/$file" "$source/tests/golden/pc3_info_fama/$file"
done

# The installed pages format without a single warning.
if ! command -v groff >/dev/null; then
    echo "groff not found (Debian: groff-base), so the installed manual pages are not checked"
    exit 77
fi
for page in "$pages"/*.1.gz; do
    warnings=$(gzip -dc "$page" | groff -man -ww -z 2>&1) || { echo "$warnings"; exit 1; }
    if [[ -n $warnings ]]; then
        echo "groff warns about the manual page $page:"
        echo "$warnings"
        exit 1
    fi
done
echo "installed $tool and the manual pages; the example run and the manual page check passed"
