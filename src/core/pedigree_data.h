#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/pedigree.h"
#include "core/trio.h"

// The one central object of a run: the option values the stages need, the input streams, every table
// the stages fill, and the genotype reader's state. Each stage is defined in the folder of its
// subsystem: readInputFiles in input/, findTrios in pedigree/, createPseudocontrols in generate/.
class PedigreeData {
public:
    PedigreeData(std::string inputFileName, std::string outputFileName, std::string probandFileName,
                 bool allowExtraTrios, std::uint32_t pseudocontrolsPerTrio, std::uint32_t snpNumber1,
                 std::uint32_t snpNumber2, std::string snpName1, std::string snpName2, bool cepg,
                 std::string infoFileName, bool infoFather, bool infoMother, std::uint32_t infoMaxSnps);

    // Stage 1: opens the input file set, reads the SNP map, the proband file and the family file.
    void readInputFiles();
    // Stage 2: the proband warnings, the trios, the pedigree statistics and the trio counts.
    void findTrios();
    // Stage 3: the output file set, the info file and the case and pseudocontrol counts.
    void createPseudocontrols();

    // The genotype-code reader over bedInput (generate/bed_format.cpp).
    void readGenotype(Subject& subject, std::int32_t snp);
    void skipGenotype();

    // Parts of stage 1 (input/).
    void readSnpFile();
    void readFamilyFile();
    // Parts of stage 2 (pedigree/).
    bool findPedigreeTrios(const Pedigree& pedigree);

    std::string inputFileName;
    std::string outputFileName;
    std::string probandFileName;
    bool allowExtraTrios;
    std::uint32_t numberOfSnps = 0;
    std::uint32_t snpNumber1;
    std::uint32_t snpNumber2;
    std::string snpName1;
    std::string snpName2;
    bool interactionMode;
    bool cepg;
    std::string infoFileName;
    bool infoFileWanted;
    bool infoFather;
    bool infoMother;
    std::uint32_t infoMaxSnps;
    AlleleNames alleleNames;
    std::ifstream bedInput;  // binary
    std::ifstream famInput;  // text
    std::map<std::string, std::uint32_t> subjectNumbers;
    std::map<std::string, std::uint32_t> pedigreeNumbers;
    PedigreeMap pedigrees;
    TrioList trioList;
    std::vector<Subject*> subjectList;  // family-file order, not owning
    std::map<std::uint32_t, std::set<std::uint32_t>> probands;
    std::int32_t bedBitPosition = 9;
    std::int32_t bedBitMask = 1;
    std::int32_t bedCurrentByte = 0;
    char bedReadByte = 0;
    std::int32_t bedFirstBit = 0;
    std::int32_t bedSecondBit = 0;
};

// Looks `key` up in a numbering map, inserting it with the next number (size + 1) when new.
std::uint32_t numberFor(std::map<std::string, std::uint32_t>& numbers, const std::string& key);
