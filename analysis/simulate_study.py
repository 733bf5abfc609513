#!/usr/bin/python3
"""Writes a simulated family study as a PLINK binary file set, with a causal SNP of known effect.

    trivexa-simulate OUT [options]          (in a clone: analysis/simulate_study.py OUT [options])

Writes OUT.bed, OUT.bim, OUT.fam and OUT.truth (the causal SNPs, their risk alleles and relative
risks). The same arguments always give the same files.

The study: N case-parent trios (father, mother, affected child), of which about 5 % have an
unaffected sibling and about 2 % a second affected child; and N/20 incomplete families whose
affected child has only its mother in the data. SNPs lie on chromosomes 1..C, M per chromosome,
sorted by position, in linkage equilibrium, each with its own allele frequency; --x-snps adds SNPs
on chromosome X (code 23), where males carry one copy (written homozygous, as PLINK does): a son's
X comes from his mother, a daughter's from both parents. The causal SNP is the middle SNP of
chromosome 2 (of chromosome 1 when C is 1): every copy of its allele 1 (the .bim's fifth column)
multiplies the risk of disease by R, so the odds ratio per copy that a case-pseudocontrol analysis
estimates is R. With X SNPs, the middle X SNP is causal as well, with relative risk --x-grr per copy
(a son has 0 or 1 copy). Affected children are drawn by rejection sampling on that risk. Each
genotype is then set missing with probability F, and K children get, at autosomal SNPs other than the
causal one, a genotype their parents cannot have transmitted (a Mendel error).
"""

import argparse
import os
import sys

try:
    import numpy as np
except ImportError:
    sys.exit("trivexa-simulate: needs Python 3 with numpy (Debian: python3-numpy, "
             "for /usr/bin/python3)")

NAME = "trivexa-simulate"
BASES = np.array(list("ACGT"))
X_CODE = 23
# SNPs simulated at a time: the memory stays bounded whatever the number of SNPs.
CHUNK = 4096


def parse_args():
    doc = __doc__.split("\n\n")
    parser = argparse.ArgumentParser(
        prog=NAME, description=doc[0] + "\n\n" + "\n\n".join(doc[2:]),
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("out", metavar="OUT", help="output file-set prefix (its folder is created)")
    parser.add_argument("--seed", type=int, default=20261222,
                        help="seed of the random numbers (default %(default)s)")
    parser.add_argument("--trios", type=int, default=600, metavar="N",
                        help="number of case-parent trios (default %(default)s)")
    parser.add_argument("--chromosomes", type=int, default=3, metavar="C",
                        help="autosomes 1..C, 1 to 22 (default %(default)s)")
    parser.add_argument("--snps-per-chromosome", type=int, default=80, metavar="M",
                        help="SNPs on each autosome (default %(default)s)")
    parser.add_argument("--grr", type=float, default=2.0, metavar="R",
                        help="relative risk per copy of allele 1 of the causal SNP (default %(default)g)")
    parser.add_argument("--x-snps", type=int, default=0, metavar="MX",
                        help="SNPs on chromosome X, the middle one causal (default %(default)s: none)")
    parser.add_argument("--x-grr", type=float, default=2.0, metavar="RX",
                        help="relative risk per copy of allele 1 of the causal X SNP (default %(default)g)")
    parser.add_argument("--missing", type=float, default=0.01, metavar="F",
                        help="probability that a genotype is missing (default %(default)g)")
    parser.add_argument("--mendel-errors", type=int, default=10, metavar="K",
                        help="number of Mendel errors (default %(default)s)")
    args = parser.parse_args()
    if not 1 <= args.chromosomes <= 22:
        parser.error("--chromosomes must be 1 to 22")
    if args.trios < 1 or args.snps_per_chromosome < 1 or args.grr <= 0 or args.x_grr <= 0:
        parser.error("--trios, --snps-per-chromosome, --grr and --x-grr must be positive")
    if args.x_snps < 0 or args.mendel_errors < 0 or not 0 <= args.missing < 1:
        parser.error("--x-snps and --mendel-errors must be 0 or more, --missing from 0 to below 1")
    return args


class Study:
    """The families: one row per individual, with the indices of its parents (-1 when absent)."""

    def __init__(self, rng, trios):
        family, ident, father, mother, sex, affected = [], [], [], [], [], []

        def add(fam, i, fa, mo, s, aff):
            family.append(fam), ident.append(i), father.append(fa), mother.append(mo)
            sex.append(s), affected.append(aff)
            return len(family) - 1

        extra = rng.random(trios)
        for number in range(1, trios + 1):
            fam = f"F{number:04d}"
            fa = add(fam, "1", -1, -1, 1, False)
            mo = add(fam, "2", -1, -1, 2, False)
            add(fam, "3", fa, mo, 0, True)
            if extra[number - 1] < 0.05:
                add(fam, "4", fa, mo, 0, False)
            elif extra[number - 1] < 0.07:
                add(fam, "4", fa, mo, 0, True)
        for number in range(1, max(1, trios // 20) + 1):
            fam = f"I{number:03d}"
            mo = add(fam, "2", -1, -1, 2, False)
            add(fam, "3", -1, mo, 0, True)
        self.family, self.ident = family, ident
        self.father, self.mother = np.array(father), np.array(mother)
        self.sex, self.affected = np.array(sex), np.array(affected)
        self.founders = np.flatnonzero(self.father + self.mother == -2)
        self.children = np.flatnonzero(self.mother >= 0)
        self.n = len(family)


def transmit(rng, genotype):
    """One allele (1 for allele 1) of parents with `genotype` copies of allele 1."""
    return (genotype == 2) | ((genotype == 1) & (rng.random(genotype.shape, dtype=np.float32) < 0.5))


def founder_genotypes(rng, study, freq, on_x):
    """Copies of allele 1 of the founders (rows) at SNPs with allele-1 frequencies `freq` (columns);
    on X a male's genotype is 0 or 2."""
    male = study.sex[study.founders] == 1
    shape = (len(study.founders), len(freq))
    first = rng.random(shape, dtype=np.float32) < freq
    second = rng.random(shape, dtype=np.float32) < freq
    return np.where(male[:, None] & on_x[None, :], 2 * first, first.astype(np.int8) + second).astype(np.int8)


def child_genotypes(rng, study, g, kids, freq, on_x):
    """The genotypes of children `kids` from their parents' rows of `g`; a child without a father
    in the data gets its paternal allele from the population."""
    has_father = study.father[kids] >= 0
    maternal = transmit(rng, g[study.mother[kids]])
    population = rng.random((len(kids), len(freq)), dtype=np.float32) < freq
    paternal = np.where(has_father[:, None], transmit(rng, g[np.maximum(study.father[kids], 0)]),
                        population)
    son = study.sex[kids] == 1
    return np.where(on_x[None, :] & son[:, None], 2 * maternal, paternal.astype(np.int8) + maternal)


def genotypes(rng, study, freq, on_x, fixed):
    """Copies of allele 1 of every individual (rows) at SNPs with allele-1 frequencies `freq`
    (columns). `fixed` maps a column to the genotypes to keep there."""
    g = np.zeros((study.n, len(freq)), dtype=np.int8)
    g[study.founders] = founder_genotypes(rng, study, freq, on_x)
    g[study.children] = child_genotypes(rng, study, g, study.children, freq, on_x)
    for column, values in fixed.items():
        g[:, column] = values
    return g


def causal_genotypes(rng, study, freq, on_x, grr):
    """The causal SNPs' genotypes (one column each) with the sexes of the children; the affected
    ones are drawn by rejection sampling on their risk, the product of grr ** copies (a son counts
    one copy at X)."""
    peak = np.prod([max(r, 1.0) ** 2 for r in grr])
    kids = study.children
    study.sex[kids] = rng.integers(1, 3, len(kids))
    g = genotypes(rng, study, freq, on_x, {})
    pending = kids[study.affected[kids]]
    while pending.size:
        study.sex[pending] = rng.integers(1, 3, len(pending))
        g[pending] = child_genotypes(rng, study, g, pending, freq, on_x)
        copies = np.where(on_x[None, :] & (study.sex[pending] == 1)[:, None], g[pending] // 2, g[pending])
        risk = np.prod(np.power(np.array(grr)[None, :], copies), axis=1)
        pending = pending[rng.random(len(pending)) >= risk / peak]
    return g


def pack(codes):
    """PLINK .bed blocks of 2-bit codes (individuals in rows, SNPs in columns): four individuals
    to a byte, the first in the low bits."""
    n, m = codes.shape
    padded = np.zeros(((n + 3) // 4 * 4, m), dtype=np.uint8)
    padded[:n] = codes
    quads = padded.T.reshape(m, -1, 4)
    return (quads[:, :, 0] | quads[:, :, 1] << 2 | quads[:, :, 2] << 4 | quads[:, :, 3] << 6).tobytes()


def main():
    args = parse_args()
    rng = np.random.default_rng(args.seed)
    study = Study(rng, args.trios)

    chromosome = np.concatenate([np.repeat(np.arange(1, args.chromosomes + 1), args.snps_per_chromosome),
                                 np.full(args.x_snps, X_CODE)])
    nsnps = len(chromosome)
    number = np.concatenate([np.tile(np.arange(1, args.snps_per_chromosome + 1), args.chromosomes),
                             np.arange(1, args.x_snps + 1)])
    names = [f"snp{'X' if c == X_CODE else c}_{k}" for c, k in zip(chromosome, number)]
    steps = rng.integers(5000, 50001, nsnps)
    starts = np.flatnonzero(np.r_[True, chromosome[1:] != chromosome[:-1]])
    position = np.cumsum(steps) - np.repeat(np.cumsum(steps)[starts] - steps[starts], np.diff(np.r_[starts, nsnps]))
    first_allele = rng.integers(0, 4, nsnps)
    alleles = np.c_[first_allele, (first_allele + rng.integers(1, 4, nsnps)) % 4]
    freq = rng.uniform(0.1, 0.5, nsnps)
    on_x = chromosome == X_CODE

    causal = [(min(args.chromosomes, 2) - 1) * args.snps_per_chromosome + args.snps_per_chromosome // 2]
    grr = [args.grr]
    if args.x_snps:
        causal.append(args.chromosomes * args.snps_per_chromosome + args.x_snps // 2)
        grr.append(args.x_grr)
    freq[causal] = 0.3
    fixed = causal_genotypes(rng, study, freq[causal], on_x[causal], grr)

    # Mendel errors: a child homozygous for the allele neither parent carries, at an autosomal SNP
    # where both parents are the same homozygote. Candidates are drawn ahead; those that qualify
    # become errors as their SNPs are simulated.
    trio_kids = study.children[study.father[study.children] >= 0]
    wanted = args.mendel_errors
    tries = 20 * wanted + 1000
    candidate_snp = rng.integers(0, nsnps, tries)
    candidate_kid = rng.choice(trio_kids, tries)
    usable = ~on_x[candidate_snp] & ~np.isin(candidate_snp, causal)
    _, first = np.unique(np.c_[candidate_kid, candidate_snp][usable], axis=0, return_index=True)
    order = np.sort(first)
    candidate_kid, candidate_snp = candidate_kid[usable][order], candidate_snp[usable][order]
    errors = 0

    folder = os.path.dirname(args.out)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(args.out + ".fam", "w") as fam:
        for k in range(study.n):
            father = study.ident[study.father[k]] if study.father[k] >= 0 else "0"
            mother = study.ident[study.mother[k]] if study.mother[k] >= 0 else "0"
            fam.write(f"{study.family[k]} {study.ident[k]} {father} {mother} {study.sex[k]} "
                      f"{2 if study.affected[k] else 1}\n")
    with open(args.out + ".bim", "w") as bim:
        for k in range(nsnps):
            a1, a2 = BASES[alleles[k]]
            bim.write(f"{chromosome[k]}\t{names[k]}\t0\t{position[k]}\t{a1}\t{a2}\n")
    # PLINK codes: 0 two copies of allele 1, 1 missing, 2 heterozygous, 3 no copy of allele 1.
    code = np.array([3, 2, 0], dtype=np.uint8)
    with open(args.out + ".bed", "wb") as bed:
        bed.write(bytes([0x6C, 0x1B, 0x01]))
        for first in range(0, nsnps, CHUNK):
            columns = np.arange(first, min(nsnps, first + CHUNK))
            keep = {int(np.flatnonzero(columns == c)[0]): fixed[:, j]
                    for j, c in enumerate(causal) if first <= c < first + CHUNK}
            g = genotypes(rng, study, freq[columns], on_x[columns], keep)
            here = (candidate_snp >= first) & (candidate_snp < first + CHUNK)
            for kid, snp in zip(candidate_kid[here], candidate_snp[here] - first):
                fa, mo = g[study.father[kid], snp], g[study.mother[kid], snp]
                if errors < wanted and fa == mo and fa != 1:
                    g[kid, snp] = 2 - fa
                    errors += 1
            codes = code[g]
            codes[rng.random(g.shape, dtype=np.float32) < args.missing] = 1
            bed.write(pack(codes))
    with open(args.out + ".truth", "w") as truth:
        truth.write("SNP\tCHR\tBP\tRISK_ALLELE\tGRR\tFREQ\n")
        for c, r in zip(causal, grr):
            truth.write(f"{names[c]}\t{chromosome[c]}\t{position[c]}\t{BASES[alleles[c][0]]}\t{r:g}\t0.3\n")
    if errors < wanted:
        print(f"{NAME}: only {errors} of {wanted} Mendel errors found a place", file=sys.stderr)
    cases = int(study.affected.sum())
    print(f"{NAME}: {study.n} individuals in {args.trios + max(1, args.trios // 20)} families "
          f"({cases} affected), {nsnps} SNPs; causal: {', '.join(names[c] for c in causal)}; "
          f"wrote {args.out}.bed, .bim, .fam, .truth")
    return 0


if __name__ == "__main__":
    sys.exit(main())
