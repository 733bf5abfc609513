/*
 * Checks the settings that readOptions() gathered and prints them back, before the genotype data
 * is read. The run sequence calls checkNoOverwrite() first and the other functions after the
 * banner, in the order in which they stand here. So a first SNP number of 0 ends the run before
 * the echo, while a bad option combination is reported below it. The functions only read the
 * options; a broken rule ends the run through fail().
 */
#include "app/run_checks.h"

#include <vector>

#include "core/file_names.h"
#include "core/report.h"

namespace trivexa {

// Collects the names to read and the names to write in two lists, then compares them pairwise. The
// checks for a missing input or output name come later in the run, so either can still be empty
// here; empty output, log and proband names stay off the lists.
void checkNoOverwrite(const Options& options) {
    std::vector<std::string> inputs;
    if (options.parameterFileMode) inputs.push_back(options.parameterFileName);
    const InputFileSet inputSet = inputFileSet(options.inputFileName);
    if (inputSet.kind == InputFileSet::Kind::BedFile || inputSet.kind == InputFileSet::Kind::Prefix) {
        inputs.push_back(inputSet.genotypeFileName);
        inputs.push_back(inputSet.mapFileName);
        inputs.push_back(inputSet.familyFileName);
    } else if (inputSet.kind == InputFileSet::Kind::Compressed) {
        // The run stops at this name later, but an output must not replace it first.
        inputs.push_back(options.inputFileName);
    }
    if (!options.probandFileName.empty()) inputs.push_back(options.probandFileName);

    std::vector<std::string> outputs;
    if (!options.logFileName.empty()) outputs.push_back(options.logFileName);
    if (!options.outputFileName.empty()) {
        const OutputFileSet outputSet = outputFileSet(options.outputFileName);
        outputs.push_back(outputSet.mapFileName);
        outputs.push_back(outputSet.familyFileName);
        outputs.push_back(outputSet.genotypeFileName);
    }
    if (infoFileWanted(options)) outputs.push_back(options.infoFileName);

    for (const std::string& output : outputs)
        for (const std::string& input : inputs)
            if (sameFile(output, input))
                fail("\nOutput file " + output + " would overwrite input file " + input + "!\n");
    // Starting b at a + 1 compares each pair once and never a name with itself, which would end
    // every run. With a log, the three data files and an info file, that is 4 + 3 + 2 + 1 = 10
    // comparisons.
    for (std::size_t a = 0; a < outputs.size(); ++a)
        for (std::size_t b = a + 1; b < outputs.size(); ++b)
            if (sameFile(outputs[a], outputs[b]))
                fail("\nOutput files " + outputs[a] + " and " + outputs[b] + " are the same file!\n");
}

// The words are stored without their dash, so it is put back for the hint: pc3 gives -pc3. A word
// that occurs twice is warned about twice, and the run goes on.
void warnDashlessNotes(const std::vector<std::string>& dashlessNotes) {
    for (const std::string& word : dashlessNotes)
        reportError("Warning: the word " + word + " in the parameter file is read as a note; did you mean -" + word +
                    "?\n");
}

void checkSnpNumbers(const Options& options) {
    if (options.snpNumber2 != 0 && options.snpNumber1 == 0)
        fail("Invalid value for -snpnos: 0 (SNP numbers start at 1)\n\n");
}

void echoParameters(const Options& options) {
    report("Parameters:\n");
    report("Input file: ");
    report(options.inputFileName);
    report("\n");
    report("Output file: ");
    report(options.outputFileName);
    report("\n");
    report("Log file: ");
    report(options.logFileName);
    report("\n");
    if (options.snpNumber2 != 0) {
        report("Interaction using SNP numbers ");
        report(options.snpNumber1);
        report(" and ");
        report(options.snpNumber2);
        report("\n");
    }
    if (!options.snpName2.empty()) {
        report("Interaction using SNP names ");
        report(options.snpName1);
        report(" and ");
        report(options.snpName2);
        report("\n");
    }
    report("Number of pseudocontrols per trio: ");
    const std::uint32_t perTrio = numberOf(options.pseudocontrolsPerTrio);
    report(perTrio);
    if (options.cepg) {
        // The pseudocontrols of the exchanged parents, then the total.
        const std::uint32_t total = pseudocontrolCount(options);
        // With -pc3 and -cepg, for which the usage text gives 7, the line reads 3 + 4 = 7.
        if (total != perTrio) report(" + " + toString(total - perTrio) + " = " + toString(total) + "\n");
        report("Using Conditional on Exchangeable Parental Genotypes (CEPG)\n");
    } else {
        report("\n");
    }
    if (!options.probandFileName.empty()) {
        report("Proband file: ");
        report(options.probandFileName);
        report("\n");
    }
    if (options.allowExtraTrios) report("Allowing extra trios\n");
    if (options.allowChromosomeX) report("Chromosome X allowed (codes X, 23; XY, 25 as autosomal)\n");
    // The -threads option refuses 0, so 0 here means that it was not given and there is no number
    // to echo.
    if (options.threads != 0) {
        report("Number of threads: ");
        report(options.threads);
        report("\n");
    }
}

void checkOptionCombination(const Options& options) {
    const bool interaction = interactionMode(options);
    // Each count belongs to one kind of run: 1 and 3 to single-SNP runs, 15 to interaction runs.
    switch (options.pseudocontrolsPerTrio) {
    case PseudocontrolsPerTrio::One:
        if (interaction) fail("\nThe 1 pseudocontrol option is not available for 2 SNP interaction pseudocontrols!\n");
        break;
    case PseudocontrolsPerTrio::Three:
        if (interaction) fail("\nThe 3 pseudocontrol option is not available for 2 SNP interaction pseudocontrols!\n");
        break;
    case PseudocontrolsPerTrio::Fifteen:
        if (!interaction) fail("\nThe 15 pseudocontrol option is only available for 2 SNP interaction pseudocontrols!\n");
        break;
    }
    // Either pair alone is accepted. This test stands after the switch, so when the count is wrong
    // too, the message about the count is the one shown.
    if (!options.snpName2.empty() && options.snpNumber2 != 0)
        fail("\nCannot set SNPs for interaction using both numbers and names!\n");
}

}  // namespace trivexa
