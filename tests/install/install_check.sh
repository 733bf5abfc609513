#!/usr/bin/env bash
# Installs the build into a fresh prefix, runs the installed tool on the shipped example and checks
# the installed manual page. Arguments: the build folder, the source folder and the cmake to use.
set -euo pipefail
build=$1
source=$2
cmake=${3:-cmake}
work=$(mktemp -d "${TMPDIR:-/tmp}/trivexa-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
tool="$work/prefix/bin/trivexa"
page="$work/prefix/share/man/man1/trivexa.1"
[[ -x $tool ]] || { echo "not installed: $tool"; exit 1; }
[[ -f $page ]] || { echo "not installed: $page"; exit 1; }

# The installed tool gives the reviewed output of the example run.
mkdir "$work/run"
cp "$source"/examples/trios.bed "$source"/examples/trios.bim "$source"/examples/trios.fam "$work/run/"
(cd "$work/run" && "$tool" -i trios.bed -o trios_pc3 -pc3 -info-fama trios_pc3.info -so)
for file in trios_pc3.bed trios_pc3.bim trios_pc3.fam trios_pc3.info; do
    cmp "$work/run/$file" "$source/tests/golden/pc3_info_fama/$file"
done

# The installed page formats without a single warning.
if ! command -v groff >/dev/null; then
    echo "groff not found (Debian: groff-base), so the installed manual page is not checked"
    exit 77
fi
warnings=$(groff -man -ww -z "$page" 2>&1) || { echo "$warnings"; exit 1; }
if [[ -n $warnings ]]; then
    echo "groff warns about the manual page:"
    echo "$warnings"
    exit 1
fi
echo "installed $tool and $page; the example run and the manual page check passed"
