#!/usr/bin/env python3
"""A reader of the GWAS Catalog's summary-statistics format (GWAS-SSF) that checks every rule a
file of trivexa-assoc --gwas-ssf must keep:

  gwas_ssf_check.py TABLE [--columns NAME,NAME,...]

TABLE is the data file (NAME.tsv or NAME.tsv.gz, gzip read by its content); its metadata is
TABLE-meta.yaml. The rules:
  - the data file is tab-separated text, the first line the header; the eight mandatory columns
    come first in their order (chromosome, base_pair_location, effect_allele, other_allele, beta,
    standard_error, effect_allele_frequency, p_value); --columns gives the whole header expected;
  - every row has one value per column, none empty; a missing value is written #NA (never NA, nan,
    inf or an empty field);
  - chromosome an integer 1 to 25 (X 23, Y 24, MT 25); base_pair_location an integer above 0;
    the alleles [ACGT]+; beta, standard_error, ci_lower, ci_upper numbers; odds_ratio a number
    of at least 0; effect_allele_frequency and p_value numbers from 0 to 1; n a whole number;
  - the rows sorted by chromosome, then position;
  - the metadata is YAML with the schema's keys only, data_file_name the data file's name,
    data_file_md5sum its MD5, file_type, genome_assembly, coordinate_system (0-based or 1-based),
    is_sorted true (the rows are sorted), is_harmonised, samples with a whole sample_size;
    analysis_software when a p-value is 0.
Prints each broken rule (up to 20) and ends with status 1; status 0 when the file keeps them all.
"""

import gzip
import hashlib
import math
import os
import re
import sys

import yaml

MANDATORY = ["chromosome", "base_pair_location", "effect_allele", "other_allele", "beta",
             "standard_error", "effect_allele_frequency", "p_value"]
MISSING = "#NA"
# The metadata schema's keys (the format's yamale schema), top level and per sample.
META_KEYS = {"genotyping_technology", "gwas_id", "trait_description", "minor_allele_freq_lower_limit",
             "data_file_name", "file_type", "data_file_md5sum", "is_harmonised", "is_sorted",
             "date_last_modified", "genome_assembly", "analysis_software", "imputation_panel",
             "imputation_software", "harmonisation_reference", "adjusted_covariates", "ontology_mapping",
             "author_notes", "gwas_catalog_api", "sex", "coordinate_system", "samples"}
META_REQUIRED = {"data_file_name", "file_type", "data_file_md5sum", "genome_assembly"}
SAMPLE_KEYS = {"ancestry_method", "case_control_study", "case_count", "control_count", "sample_size",
               "sample_ancestry"}
NUMBER = re.compile(r"^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$")
INTEGER = re.compile(r"^\d+$")
ALLELE = re.compile(r"^[ACGT]+$")

problems = []


def problem(text):
    problems.append(text)


def number(value, where, low=None, high=None, missing_ok=True):
    if value == MISSING and missing_ok:
        return None
    if not NUMBER.match(value):
        problem(f"{where}: {value!r} is not a number" + (" or #NA" if missing_ok else ""))
        return None
    x = float(value)
    if not math.isfinite(x) or (low is not None and x < low) or (high is not None and x > high):
        problem(f"{where}: {value} is outside [{low}, {high}]")
    return x


def check_table(path, expected_columns):
    with open(path, "rb") as f:
        raw = f.read()
    text = gzip.decompress(raw) if raw[:2] == b"\x1f\x8b" else raw
    if path.endswith(".gz") != (raw[:2] == b"\x1f\x8b"):
        problem(f"{path}: the name's .gz and the content's compression disagree")
    lines = text.decode("ascii").split("\n")
    if lines[-1] != "":
        problem("the last line has no newline")
    lines = lines[:-1]
    if not lines:
        problem("no header")
        return raw, []
    header = lines[0].split("\t")
    if header[:len(MANDATORY)] != MANDATORY:
        problem(f"the header does not begin with the mandatory columns in order: {header[:len(MANDATORY)]}")
    if expected_columns is not None and header != expected_columns:
        problem(f"the header is {header}, expected {expected_columns}")
    if len(set(header)) != len(header):
        problem("a column name repeats")
    col = {name: k for k, name in enumerate(header)}
    previous = None
    p_values = []
    for number_of_line, line in enumerate(lines[1:], start=2):
        where = f"line {number_of_line}"
        fields = line.split("\t")
        if len(fields) != len(header):
            problem(f"{where}: {len(fields)} fields for {len(header)} columns")
            continue
        for name, value in zip(header, fields):
            if value == "" or value.strip() != value:
                problem(f"{where}: {name} is empty or padded")
            elif value.upper() in ("NA", "NAN", "INF", "-INF", "NULL", "."):
                problem(f"{where}: {name} is {value}; a missing value is #NA")
        get = lambda name: fields[col[name]] if name in col else None
        chromosome, position = get("chromosome"), get("base_pair_location")
        if not INTEGER.match(chromosome) or not 1 <= int(chromosome) <= 25:
            problem(f"{where}: chromosome {chromosome} is not 1 to 25")
            continue
        if not INTEGER.match(position) or int(position) < 1:
            problem(f"{where}: base_pair_location {position} is not a whole number above 0")
            continue
        place = (int(chromosome), int(position))
        if previous is not None and place < previous:
            problem(f"{where}: {place} comes after {previous}: not sorted by chromosome and position")
        previous = place
        for name in ("effect_allele", "other_allele"):
            if not ALLELE.match(get(name)) and get(name) != MISSING:
                problem(f"{where}: {name} {get(name)} is not [ACGT]+")
        number(get("beta"), f"{where} beta")
        number(get("standard_error"), f"{where} standard_error", low=0)
        number(get("effect_allele_frequency"), f"{where} effect_allele_frequency", 0, 1)
        p = number(get("p_value"), f"{where} p_value", 0, 1)
        if p is not None:
            p_values.append(p)
        for name, low in (("odds_ratio", 0), ("ci_lower", None), ("ci_upper", None)):
            if name in col:
                number(get(name), f"{where} {name}", low=low)
        if "odds_ratio" in col and NUMBER.match(get("odds_ratio")) and NUMBER.match(get("beta")):
            if not math.isclose(float(get("odds_ratio")), math.exp(float(get("beta"))), rel_tol=2e-5):
                problem(f"{where}: odds_ratio {get('odds_ratio')} is not exp(beta {get('beta')})")
        if "n" in col and not INTEGER.match(get("n")):
            problem(f"{where}: n {get('n')} is not a whole number")
        if "variant_id" in col and re.search(r"\s", get("variant_id")):
            problem(f"{where}: variant_id has white space")
    return raw, p_values


def check_metadata(path, raw, p_values):
    meta_path = path + "-meta.yaml"
    if not os.path.exists(meta_path):
        problem(f"no metadata file {meta_path}")
        return
    with open(meta_path) as f:
        meta = yaml.safe_load(f)
    if not isinstance(meta, dict):
        problem("the metadata is not a YAML mapping")
        return
    for key in sorted(set(meta) - META_KEYS):
        problem(f"metadata key {key} is not in the format's schema")
    for key in sorted(META_REQUIRED - set(meta)):
        problem(f"metadata key {key} is missing")
    if meta.get("data_file_name") != os.path.basename(path):
        problem(f"data_file_name {meta.get('data_file_name')!r} is not {os.path.basename(path)!r}")
    if meta.get("data_file_md5sum") != hashlib.md5(raw).hexdigest():
        problem(f"data_file_md5sum {meta.get('data_file_md5sum')} is not the file's {hashlib.md5(raw).hexdigest()}")
    for key in ("file_type", "genome_assembly"):
        if not isinstance(meta.get(key), str):
            problem(f"{key} is not a text")
    if meta.get("coordinate_system") not in ("0-based", "1-based"):
        problem(f"coordinate_system {meta.get('coordinate_system')!r} is not 0-based or 1-based")
    for key in ("is_sorted", "is_harmonised"):
        if not isinstance(meta.get(key), bool):
            problem(f"{key} is not true or false")
    if meta.get("is_sorted") is not True:
        problem("is_sorted is not true, although the rows must be sorted")
    if "sex" in meta and meta["sex"] not in ("M", "F", "combined"):
        problem(f"sex {meta['sex']!r} is not M, F or combined")
    for key in ("trait_description", "genotyping_technology"):
        if key in meta and not (isinstance(meta[key], list) and all(isinstance(v, str) for v in meta[key])):
            problem(f"{key} is not a list of texts")
    samples = meta.get("samples")
    if not isinstance(samples, list) or not samples:
        problem("samples is not a list of samples")
    else:
        for sample in samples:
            if not isinstance(sample, dict):
                problem("a sample is not a mapping")
                continue
            for key in sorted(set(sample) - SAMPLE_KEYS):
                problem(f"sample key {key} is not in the format's schema")
            if not isinstance(sample.get("sample_size"), int) or isinstance(sample.get("sample_size"), bool):
                problem(f"sample_size {sample.get('sample_size')!r} is not a whole number")
    if any(p == 0 for p in p_values) and not isinstance(meta.get("analysis_software"), str):
        problem("a p-value is 0 and the metadata names no analysis_software")


def main():
    args = sys.argv[1:]
    expected = None
    if "--columns" in args:
        k = args.index("--columns")
        expected = args[k + 1].split(",")
        del args[k:k + 2]
    if len(args) != 1:
        sys.exit("usage: gwas_ssf_check.py TABLE [--columns NAME,NAME,...]")
    path = args[0]
    if not re.search(r"\.tsv(\.gz)?$", path):
        problem(f"{path}: the data file's name does not end in .tsv or .tsv.gz")
    raw, p_values = check_table(path, expected)
    check_metadata(path, raw, p_values)
    for text in problems[:20]:
        print(f"{path}: {text}", file=sys.stderr)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
