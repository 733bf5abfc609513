#!/usr/bin/python3
"""Writes a simulated family study as a PLINK binary file set, with one causal SNP of known effect.

    python3 analysis/simulate_study.py OUT [--seed S] [--trios N] [--chromosomes C]
                                          [--snps-per-chromosome M] [--grr R] [--missing F]
                                          [--mendel-errors K]

Writes OUT.bed, OUT.bim, OUT.fam and OUT.truth (the causal SNP, its risk allele and the relative
risk). The same arguments always give the same files.

The study: N case-parent trios (father, mother, affected child), of which about 5 % have an
unaffected sibling and about 2 % a second affected child; and N/20 incomplete families whose
affected child has only its mother in the data. SNPs lie on chromosomes 1..C, M per chromosome,
sorted by position, in linkage equilibrium, each with its own allele frequency. The causal SNP is
the middle SNP of chromosome 2 (of chromosome 1 when C is 1): every copy of its allele 1 (the
.bim's fifth column) multiplies the risk of disease by R, so the odds ratio per copy of allele 1
that a case-pseudocontrol analysis estimates is R. Affected children are drawn by rejection
sampling on that risk. Each genotype is then set missing with probability F, and K children get a
genotype their parents cannot have transmitted at a SNP other than the causal one.
"""

import argparse
import os
import random
import sys

BASES = "ACGT"


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("out", help="output file-set prefix")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--trios", type=int, default=600)
    parser.add_argument("--chromosomes", type=int, default=3)
    parser.add_argument("--snps-per-chromosome", type=int, default=80)
    parser.add_argument("--grr", type=float, default=2.0)
    parser.add_argument("--missing", type=float, default=0.01)
    parser.add_argument("--mendel-errors", type=int, default=10)
    args = parser.parse_args()
    if not 1 <= args.chromosomes <= 22:
        parser.error("--chromosomes must be 1 to 22")
    if args.trios < 1 or args.snps_per_chromosome < 1 or args.grr <= 0:
        parser.error("--trios, --snps-per-chromosome and --grr must be positive")
    return args


def transmit(rng, genotype):
    """One allele of a parent with `genotype` copies of allele 1: 1 for allele 1, else 0."""
    if genotype == 1:
        return 1 if rng.random() < 0.5 else 0
    return genotype // 2


def founder(rng, freq):
    return (rng.random() < freq) + (rng.random() < freq)


def main():
    args = parse_args()
    rng = random.Random(args.seed)

    snps = []  # (chromosome, name, position, allele 1, allele 2, allele-1 frequency)
    for chromosome in range(1, args.chromosomes + 1):
        position = 0
        for k in range(args.snps_per_chromosome):
            position += rng.randint(5000, 50000)
            a1, a2 = rng.sample(BASES, 2)
            snps.append((chromosome, f"snp{chromosome}_{k + 1}", position, a1, a2, rng.uniform(0.1, 0.5)))
    causal_chromosome = 2 if args.chromosomes >= 2 else 1
    causal = (causal_chromosome - 1) * args.snps_per_chromosome + args.snps_per_chromosome // 2
    snps[causal] = snps[causal][:5] + (0.3,)
    nsnps = len(snps)
    peak = max(args.grr, 1.0) ** 2

    # An individual is (family, id, father, mother, sex, phenotype, genotypes as copies of allele 1).
    people = []

    def child_of(father, mother, affected):
        while True:
            g = [transmit(rng, father[k]) + transmit(rng, mother[k]) if father and mother
                 else transmit(rng, (father or mother)[k]) + (rng.random() < snps[k][5])
                 for k in range(nsnps)]
            if not affected or rng.random() < args.grr ** g[causal] / peak:
                return g

    def founder_genotypes():
        return [founder(rng, snp[5]) for snp in snps]

    families = [("trio", i + 1) for i in range(args.trios)]
    families += [("incomplete", i + 1) for i in range(max(1, args.trios // 20))]
    for kind, number in families:
        family = f"F{number:04d}" if kind == "trio" else f"I{number:03d}"
        mother = founder_genotypes()
        if kind == "incomplete":
            people.append((family, "2", "0", "0", 2, 1, mother))
            people.append((family, "3", "0", "2", rng.randint(1, 2), 2, child_of(None, mother, True)))
            continue
        father = founder_genotypes()
        people.append((family, "1", "0", "0", 1, 1, father))
        people.append((family, "2", "0", "0", 2, 1, mother))
        people.append((family, "3", "1", "2", rng.randint(1, 2), 2, child_of(father, mother, True)))
        extra = rng.random()
        if extra < 0.05:
            people.append((family, "4", "1", "2", rng.randint(1, 2), 1, child_of(father, mother, False)))
        elif extra < 0.07:
            people.append((family, "4", "1", "2", rng.randint(1, 2), 2, child_of(father, mother, True)))

    # Mendel errors: a child homozygous for the allele neither parent carries.
    by_key = {(p[0], p[1]): p for p in people}
    children = [p for p in people if p[2] != "0" and p[3] != "0"]
    errors = 0
    while errors < args.mendel_errors:
        child = rng.choice(children)
        k = rng.randrange(nsnps)
        father, mother = by_key[(child[0], child[2])][6], by_key[(child[0], child[3])][6]
        if k == causal or father[k] != mother[k] or father[k] == 1:
            continue
        child[6][k] = 2 - father[k]
        errors += 1

    missing = [[rng.random() < args.missing for _ in range(nsnps)] for _ in people]

    folder = os.path.dirname(args.out)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(args.out + ".fam", "w") as fam:
        for p in people:
            fam.write(f"{p[0]} {p[1]} {p[2]} {p[3]} {p[4]} {p[5]}\n")
    with open(args.out + ".bim", "w") as bim:
        for chromosome, name, position, a1, a2, _ in snps:
            bim.write(f"{chromosome}\t{name}\t0\t{position}\t{a1}\t{a2}\n")
    # PLINK codes: 0 two copies of allele 1, 1 missing, 2 heterozygous, 3 no copy of allele 1.
    code = {2: 0, 1: 2, 0: 3}
    with open(args.out + ".bed", "wb") as bed:
        bed.write(bytes([0x6C, 0x1B, 0x01]))
        for k in range(nsnps):
            block = bytearray((len(people) + 3) // 4)
            for i, p in enumerate(people):
                c = 1 if missing[i][k] else code[p[6][k]]
                block[i // 4] |= c << (2 * (i % 4))
            bed.write(block)
    with open(args.out + ".truth", "w") as truth:
        chromosome, name, position, a1, a2, freq = snps[causal]
        truth.write("SNP\tCHR\tBP\tRISK_ALLELE\tGRR\tFREQ\n")
        truth.write(f"{name}\t{chromosome}\t{position}\t{a1}\t{args.grr:g}\t{freq:g}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
