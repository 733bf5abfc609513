#!/usr/bin/env python3
"""Checks a trivexa-assoc --gwas-ssf file against the OUT.tsv of the same run:

  ssf_matches_table.py SSF.tsv.gz OUT.tsv

Every SNP of the table has one row, whose values are the table's (beta BETA, standard_error SE,
effect_allele_frequency A1FREQ, p_value P, odds_ratio OR, ci_lower L95, ci_upper U95, n NSETS; #NA
for NA); under the genotypic model, whose table has no single BETA, beta to ci_upper are #NA and
p_value is the 2-df P. The rows are sorted by chromosome and position, rows of one place in the
table's order. Prints each difference (up to 20) and ends with status 1; status 0 when all agree.
"""

import gzip
import sys

CHROMOSOMES = {str(k): k for k in range(1, 23)} | {"23": 23, "X": 23, "25": 23, "XY": 23, "24": 24, "Y": 24,
                                                    "26": 25, "MT": 25}


def rows(lines):
    header = lines[0].rstrip("\n").split("\t")
    return [dict(zip(header, line.rstrip("\n").split("\t"))) for line in lines[1:]]


def same(ssf_value, table_value):
    if table_value == "NA" or ssf_value == "#NA":
        return ssf_value == "#NA" and table_value == "NA"
    a, b = float(ssf_value), float(table_value)
    return a == b or abs(a - b) <= 1e-9 * max(abs(a), abs(b))


def main():
    ssf_file, table_file = sys.argv[1:3]
    with gzip.open(ssf_file, "rt") as f:
        ssf = rows(f.readlines())
    with open(table_file) as f:
        table = rows(f.readlines())
    genotypic = "BETA" not in table[0]
    problems = []
    if len(ssf) != len(table):
        problems.append(f"{len(ssf)} rows in {ssf_file}, {len(table)} in {table_file}")
    order = {row["SNP"]: k for k, row in enumerate(table)}
    by_name = {row["SNP"]: row for row in table}
    pairs = [("effect_allele", "A1"), ("other_allele", "A2"), ("p_value", "P"), ("n", "NSETS"),
             ("effect_allele_frequency", "A1FREQ")]
    if not genotypic:
        pairs += [("beta", "BETA"), ("standard_error", "SE"), ("odds_ratio", "OR"), ("ci_lower", "L95"),
                  ("ci_upper", "U95")]
    previous = None
    for row in ssf:
        t = by_name.get(row["variant_id"])
        if t is None:
            problems.append(f"{row['variant_id']} is not in {table_file}")
            continue
        if int(row["chromosome"]) != CHROMOSOMES[t["CHR"]] or row["base_pair_location"] != t["BP"]:
            problems.append(f"{t['SNP']}: at {row['chromosome']}:{row['base_pair_location']}, not {t['CHR']}:{t['BP']}")
        for ssf_column, table_column in pairs:
            if ssf_column in ("effect_allele", "other_allele"):
                agree = row[ssf_column] == t[table_column]
            else:
                agree = same(row[ssf_column], t[table_column])
            if not agree:
                problems.append(f"{t['SNP']}: {ssf_column} {row[ssf_column]}, {table_column} {t[table_column]}")
        if genotypic:
            for column in ("beta", "standard_error", "odds_ratio", "ci_lower", "ci_upper"):
                if row[column] != "#NA":
                    problems.append(f"{t['SNP']}: {column} {row[column]} under the genotypic model")
        place = (int(row["chromosome"]), int(row["base_pair_location"]), order[t["SNP"]])
        if previous is not None and place < previous:
            problems.append(f"{t['SNP']} comes after {previous}: not sorted by chromosome and position")
        previous = place
    for problem in problems[:20]:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
