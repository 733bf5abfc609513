#include <array>
#include <fstream>

#include "core/file_names.h"
#include "core/output_files.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "core/field_reader.h"
#include "input/input_rules.h"

bool isAllowedChromosome(const std::string& chromosome) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (chromosome.size() == 1) return chromosome[0] >= '1' && chromosome[0] <= '9';
    if (chromosome.size() == 2 && digit(chromosome[1]))
        return chromosome[0] == '1' || (chromosome[0] == '2' && chromosome[1] <= '2');
    return false;
}

namespace {
enum Field { kChromosome, kName, kDistance, kPosition, kAllele1, kAllele2 };

void writeRecord(std::ofstream& out, const std::array<std::string, 6>& fields, std::string& line) {
    line.clear();
    for (const std::string& field : fields) {
        line += field;
        line += ' ';
    }
    line.back() = '\n';
    out.write(line.data(), std::streamsize(line.size()));
}

[[noreturn]] void snpNotFound(const std::string& name) {
    reportError("SNP not found with name: ");
    reportError(name);
    reportError("!\n");
    exitWithError();
}
}  // namespace

void PedigreeData::readSnpFile() {
    const std::string mapFileName = inputFileSet(inputFileName).mapFileName;
    std::ifstream in(mapFileName);
    if (!in.is_open()) {
        reportError("\nCannot read SNP file: ");
        reportError(mapFileName);
        reportError("!\n");
        exitWithError();
    }

    const std::string outputMapFileName = outputFileSet(outputFileName).mapFileName;
    std::ofstream out;
    createOutputFile(out, outputMapFileName, false);

    std::uint32_t snpCount = 0;
    std::uint32_t matchedInteractionSnps = 0;
    std::array<std::string, 6> fields;  // a field the file's end left unread keeps its last value
    std::string line;
    // Allele names are needed only for the genotype columns of an info file that is written.
    const bool wantAlleleNames = infoFileWanted && (infoFather || infoMother);
    FieldReader reader(in);

    for (;;) {
        bool anyFieldRead = false;
        for (std::string& field : fields)
            if (reader.next(field)) anyFieldRead = true;

        // Every record is a SNP with a block of its own, whatever its name; a read that found no field
        // at the end of the file only repeats the record before.
        if (anyFieldRead) {
            const std::uint32_t n = ++snpCount;
            bool chosen = true;
            if (interactionMode) {
                const bool first = snpNumber1 == n || fields[kName] == snpName1;
                const bool second = snpNumber2 == n || fields[kName] == snpName2;
                if (first) {
                    snpNumber1 = n;
                    writeRecord(out, fields, line);
                    ++matchedInteractionSnps;
                }
                if (second) {
                    snpNumber2 = n;
                    writeRecord(out, fields, line);
                    ++matchedInteractionSnps;
                }
                chosen = first || second;
            } else {
                writeRecord(out, fields, line);
            }
            // An interaction run's info file names only the two chosen SNPs' alleles, so only theirs
            // are kept: the table then stays small whatever the size of the map.
            if (wantAlleleNames && chosen) {
                auto& names =
                    alleleNames.emplace_hint(alleleNames.end(), n, std::map<std::uint32_t, std::string>{})->second;
                names[0] = fields[kAllele1];
                names[1] = fields[kAllele2];
            }
        }

        if (!isAllowedChromosome(fields[kChromosome])) {
            const std::string& code = fields[kChromosome];
            reportError("Trivexa is not designed for use with chromosome " + code + "!\n\n");
            reportError("Please remove all chromosome " + code + " SNPs from your input files!\n\n");
            exitWithError();
        }
        // Tested after the record is handled, so a last record without a line end is still taken.
        if (reader.reachedEnd()) break;
    }

    numberOfSnps = snpCount;

    if (interactionMode) {
        if (snpNumber1 == 0) snpNotFound(snpName1);
        if (snpNumber2 == 0) snpNotFound(snpName2);
        if (matchedInteractionSnps != 2) {
            reportError("SNP numbers ");
            reportError(snpNumber1);
            reportError(" and ");
            reportError(snpNumber2);
            reportError(" are not valid!\n");
            exitWithError();
        }
    }

    in.close();
    closeOutputFile(out, outputMapFileName);
}
