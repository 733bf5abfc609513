#!/usr/bin/env python3
"""Writes the example PLINK file set trios.bed / trios.bim / trios.fam next to this script.

The data are made up: six families typed at ten SNPs on autosomes. Genotypes follow Mendelian
inheritance from randomly drawn founder alleles (fixed seed, so the files are reproducible), then a
few genotypes are set missing and one child is given a genotype its parents cannot transmit.

    python3 examples/make_example.py
"""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))

# chromosome, SNP name, genetic distance (cM), base-pair position, allele 1, allele 2, allele 2 frequency
SNPS = [
    ("1", "rs3094315", "0", "752566", "G", "A", 0.35),
    ("1", "rs12562034", "0", "768448", "A", "G", 0.20),
    ("2", "rs7584372", "0", "1372381", "C", "T", 0.45),
    ("3", "rs1918264", "0", "3240776", "T", "C", 0.30),
    ("5", "rs6865109", "0", "14602380", "A", "G", 0.50),
    ("7", "rs2073518", "0", "22761009", "C", "A", 0.25),
    ("11", "rs4938723", "0", "111511840", "T", "C", 0.40),
    ("14", "rs1048943", "0", "74590218", "A", "G", 0.15),
    ("17", "rs8067235", "0", "38031857", "G", "A", 0.55),
    ("22", "rs5751877", "0", "19963748", "T", "C", 0.30),
]

# family ID, individual ID, father ID, mother ID, sex (1 male, 2 female), phenotype (2 affected, 1 not)
FAMILY_RECORDS = [
    # A case-parent trio.
    ("FAM01", "101", "0", "0", "1", "1"),
    ("FAM01", "102", "0", "0", "2", "1"),
    ("FAM01", "103", "101", "102", "2", "2"),
    # A quartet with two affected children: one trio without "-xtrio", two with it.
    ("FAM02", "201", "0", "0", "1", "1"),
    ("FAM02", "202", "0", "0", "2", "1"),
    ("FAM02", "203", "201", "202", "1", "2"),
    ("FAM02", "204", "201", "202", "2", "2"),
    # An affected child whose mother is not in the data: no trio.
    ("FAM03", "301", "0", "0", "1", "1"),
    ("FAM03", "303", "301", "0", "1", "2"),
    # The child is listed before its parents.
    ("FAM04", "403", "401", "402", "2", "2"),
    ("FAM04", "401", "0", "0", "1", "1"),
    ("FAM04", "402", "0", "0", "2", "-9"),
    # A trio whose child has a Mendel error at one SNP.
    ("FAM05", "501", "0", "0", "1", "1"),
    ("FAM05", "502", "0", "0", "2", "1"),
    ("FAM05", "503", "501", "502", "1", "2"),
    # A trio with an unaffected sibling.
    ("FAM06", "601", "0", "0", "1", "1"),
    ("FAM06", "602", "0", "0", "2", "1"),
    ("FAM06", "603", "601", "602", "2", "1"),
    ("FAM06", "604", "601", "602", "1", "2"),
]

# (family ID, individual ID, SNP index) whose genotype is missing.
MISSING = [("FAM01", "102", 3), ("FAM02", "204", 6), ("FAM04", "403", 1), ("FAM06", "601", 8)]
# The Mendel error: at this SNP both parents are homozygous for allele 1 and the child homozygous for
# allele 2.
MENDEL_ERROR = ("FAM05", 4)

MISSING_CODE = 1


def code_of(copies_of_allele_2):
    """The 2-bit .bed code: 0 homozygous allele 1, 2 heterozygous, 3 homozygous allele 2."""
    return (0, 2, 3)[copies_of_allele_2]


def genotype_codes(rng):
    """One list of codes per SNP, in family-file order."""
    blocks = []
    for snp_index, snp in enumerate(SNPS):
        frequency = snp[6]
        alleles = {}  # (family, individual) -> (paternal, maternal), 1 for allele 2
        for fid, iid, pid, mid, _, _ in FAMILY_RECORDS:
            if pid == "0" and mid == "0":
                alleles[(fid, iid)] = tuple(int(rng.random() < frequency) for _ in range(2))
        # Children after their parents, whatever the record order.
        for fid, iid, pid, mid, _, _ in FAMILY_RECORDS:
            if pid == "0" and mid == "0":
                continue
            from_father = rng.choice(alleles[(fid, pid)]) if pid != "0" else int(rng.random() < frequency)
            from_mother = rng.choice(alleles[(fid, mid)]) if mid != "0" else int(rng.random() < frequency)
            alleles[(fid, iid)] = (from_father, from_mother)
        if snp_index == MENDEL_ERROR[1]:
            family = MENDEL_ERROR[0]
            for fid, iid, pid, mid, _, _ in FAMILY_RECORDS:
                if fid == family:
                    alleles[(fid, iid)] = (1, 1) if pid != "0" else (0, 0)
        codes = []
        for fid, iid, _, _, _, _ in FAMILY_RECORDS:
            if (fid, iid, snp_index) in MISSING:
                codes.append(MISSING_CODE)
            else:
                codes.append(code_of(sum(alleles[(fid, iid)])))
        blocks.append(codes)
    return blocks


def bed_bytes(blocks):
    """SNP-major .bed: the magic bytes, then per SNP four codes a byte, first individual lowest."""
    out = bytearray([0x6C, 0x1B, 0x01])
    for codes in blocks:
        for start in range(0, len(codes), 4):
            byte = 0
            for shift, code in enumerate(codes[start:start + 4]):
                byte |= code << (2 * shift)
            out.append(byte)
    return bytes(out)


def main():
    rng = random.Random(20260101)
    blocks = genotype_codes(rng)
    with open(os.path.join(HERE, "trios.bed"), "wb") as bed:
        bed.write(bed_bytes(blocks))
    with open(os.path.join(HERE, "trios.bim"), "w", newline="\n") as bim:
        for snp in SNPS:
            bim.write("\t".join(snp[:6]) + "\n")
    with open(os.path.join(HERE, "trios.fam"), "w", newline="\n") as fam:
        for record in FAMILY_RECORDS:
            fam.write(" ".join(record) + "\n")


if __name__ == "__main__":
    main()
