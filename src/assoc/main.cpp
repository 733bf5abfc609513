// trivexa-assoc: the association test of every SNP of a trivexa output file set by conditional
// logistic regression, each case with its pseudocontrols one matched set (the usage text says what it
// reads and writes).
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/signals.h"
#include "assoc/gwas_ssf.h"
#include "assoc/snp_models.h"
#include "assoc/study_files.h"
#include "core/bed_format.h"
#include "core/ordered_work.h"
#include "core/output_file.h"
#include "core/report.h"

using namespace trivexa;
using namespace trivexa::assoc;

namespace {

// --help prints this text as it stands. A new option has to be described here as well as taken in
// readOptions, and the column names have to stay those that header() writes.
const char* const kUsage =
    "usage: trivexa-assoc PREFIX OUT [--info FILE] [--model MODEL] [--env FILE] [--condition SNPS]\n"
    "                     [--gwas-ssf] [--threads N] [--no-plots]\n"
    "\n"
    "Tests every SNP of a trivexa output file set by conditional logistic regression, each case and\n"
    "its pseudocontrols forming one matched set, and draws the Manhattan and QQ plots (with R).\n"
    "\n"
    "  PREFIX            the file set the tool wrote (its -o name; a final .bed is dropped)\n"
    "  OUT               prefix of the results OUT.tsv, OUT.manhattan.png, OUT.qq.png (its folder must\n"
    "                    exist)\n"
    "  --info FILE       the info file of the same run, which gives every individual's matched set\n"
    "                    (default: none, the family ID is the set, valid only with one trio per family)\n"
    "  --model MODEL     additive (default: copies of A1), dominant (A1 carriers 1), recessive (A1\n"
    "                    homozygotes 1) or genotypic (two terms, heterozygous and homozygous for A1,\n"
    "                    with a 2-df test); at chromosome X SNPs only the additive model is defined,\n"
    "                    the others give NA there\n"
    "  --env FILE        an environment per case (lines FID IID VALUE, binary or numeric, NA missing):\n"
    "                    the gene-environment interaction, case ~ g + g:e + strata(set); BETA, SE, OR\n"
    "                    are then g's effect at e = 0, and the columns BETA_GXE SE_GXE OR_GXE P_GXE\n"
    "                    (Wald test of the interaction) CHISQ_2DF P_2DF (score test of g and g:e\n"
    "                    together) follow; sets whose case has no value are left out\n"
    "  --condition SNPS  SNP names of the .bim, separated by commas, whose codings enter every model as\n"
    "                    covariates: CHISQ is the score test of the SNP at the fit of those alone,\n"
    "                    BETA and SE come from the model with them; sets missing one of their\n"
    "                    genotypes are left out, and the condition SNPs themselves get NA; valid on\n"
    "                    -pc1 output only (-pc3 pseudocontrols differ from SNP to SNP)\n"
    "  --gwas-ssf        also write OUT.gwas-ssf.tsv.gz and OUT.gwas-ssf.tsv.gz-meta.yaml, the GWAS\n"
    "                    Catalog's summary-statistics format\n"
    "  --threads N       worker threads (default: the CPUs the process may use)\n"
    "  --no-plots        the table alone, no plots (a workflow draws them once from its joined table)\n"
    "  --or-p P          accepted for older scripts and no longer needed: every SNP has its odds ratio\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "OUT.tsv has one row per SNP of PREFIX.bim, in its order: SNP CHR BP A1 A2 (as in the .bim), NSETS\n"
    "(matched sets whose case has a genotype), CHISQ P (the conditional score test; on -pc3 output the\n"
    "TDT), OR L95 U95 (conditional odds ratio per copy of A1 with its 95% interval), BETA SE (its log\n"
    "and standard error, from the maximum of the conditional likelihood), A1FREQ (the frequency of A1\n"
    "among the sets' members, which carry their parents' alleles). The genotypic model's columns after\n"
    "P are OR_HET L95_HET U95_HET BETA_HET SE_HET OR_HOM L95_HOM U95_HOM BETA_HOM SE_HOM A1FREQ. At\n"
    "chromosome X SNPs (codes 23, X) a male counts 0 or 1 copies. A SNP without an informative set\n"
    "has NA results; where the likelihood has no finite maximum (every informative set points the\n"
    "same way) the estimates are NA and CHISQ and P stay. The results appear complete or not at all.\n";

// The defaults stand for options not given: an empty info makes the family ID the matched set, an
// empty env means no interaction, and threads 0 means the number usableCpus() finds. conditions
// keeps the order of the command line, duplicates included; main drops the repeats.
struct Options {
    std::string prefix, out, info, env;
    std::vector<std::string> conditions;
    Model model = Model::additive;
    bool ssf = false;
    bool plots = true;
    unsigned threads = 0;
};

// The names serve three ways: readOptions compares --model with them, and main puts them into the
// metadata and the summary line. Changing one therefore changes what the command line accepts.
const char* modelName(Model model) {
    switch (model) {
    case Model::additive: return "additive";
    case Model::dominant: return "dominant";
    case Model::recessive: return "recessive";
    case Model::genotypic: return "genotypic";
    }
    return "";
}

// Ends the process itself for --help and --version (status 0) and when the two names are missing
// (status 1); other bad input goes through refuse(). Values are checked here as far as that needs
// no file.
Options readOptions(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // This pass comes before the count of arguments is checked, so that "--help" alone, or behind
    // an incomplete command line, still gets its answer.
    for (const std::string& a : args) {
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            std::exit(0);
        }
        if (a == "--version") {
            std::cout << "trivexa-assoc " TRIVEXA_VERSION "\n";
            std::exit(0);
        }
    }
    // PREFIX and OUT must be the first two arguments. A leading "-" is taken as an option in the
    // wrong place, so neither name can begin with one.
    if (args.size() < 2 || args[0].starts_with("-") || args[1].starts_with("-")) {
        std::cerr << "usage: trivexa-assoc PREFIX OUT [--info FILE] [--model MODEL] ...   (trivexa-assoc --help describes it)\n";
        std::exit(1);
    }
    Options o;
    o.prefix = fileSetPrefix(args[0]);
    o.out = args[1];
    for (std::size_t k = 2; k < args.size(); ++k) {
        const std::string& a = args[k];
        if (a == "--gwas-ssf") {
            o.ssf = true;
            continue;
        }
        if (a == "--no-plots") {
            o.plots = false;
            continue;
        }
        // The name is checked before its value is looked for, so an unknown last argument is
        // reported as unknown and not as lacking a value. An option added to this list needs its
        // own branch below, since the final else reads whatever is left as --threads.
        if (a != "--info" && a != "--or-p" && a != "--model" && a != "--env" && a != "--condition" && a != "--threads")
            refuse("unknown argument " + a);
        if (k + 1 == args.size()) refuse("option " + a + " needs a value");
        // The value is taken whatever it looks like, even with a leading "-". When an option is
        // repeated the last value counts, except for --condition, whose names add up.
        const std::string value = args[++k];
        if (a == "--info") {
            o.info = value;
        } else if (a == "--env") {
            o.env = value;
        } else if (a == "--or-p") {
            char* end = nullptr;
            // The threshold is checked but not kept. Writing the test as !(p >= 0) turns away NaN
            // as well as negative numbers, which p < 0 would not do.
            const double p = std::strtod(value.c_str(), &end);
            if (value != "all" && (end == value.c_str() || *end != '\0' || !(p >= 0)))
                refuse("--or-p needs a p-value threshold or \"all\"");
        } else if (a == "--model") {
            const Model models[] = {Model::additive, Model::dominant, Model::recessive, Model::genotypic};
            bool known = false;
            for (Model m : models)
                if (value == modelName(m)) {
                    o.model = m;
                    known = true;
                }
            if (!known) refuse("--model needs additive, dominant, recessive or genotypic, not " + value);
        } else if (a == "--condition") {
            std::size_t start = 0;
            // The loop runs at start == size too, so that a trailing comma is noticed: "rs1," has
            // size 4, the second round starts at 4, finds an empty name and refuses. "rs1" has
            // size 3, start becomes 4 and the loop ends.
            while (start <= value.size()) {
                const std::size_t comma = std::min(value.find(',', start), value.size());
                const std::string name = value.substr(start, comma - start);
                if (name.empty()) refuse("--condition needs SNP names separated by commas, not \"" + value + "\"");
                o.conditions.push_back(name);
                start = comma + 1;
            }
        } else {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            // The first two tests catch text without digits and text after the number. A number
            // too large for long comes back as LONG_MAX, or LONG_MIN if negative, so the range
            // test refuses it too.
            if (end == value.c_str() || *end != '\0' || n < 1 || n > 1024)
                refuse("--threads needs a whole number from 1 to 1024, not " + value);
            o.threads = unsigned(n);
        }
    }
    // Tested after the loop because --env and --model may come in either order. The result has a
    // single interaction term (betaGxe, seGxe), which has no room for a model of two terms.
    if (!o.env.empty() && o.model == Model::genotypic)
        refuse("--env needs a model of one term (additive, dominant or recessive)");
    return o;
}

// The affinity mask counts first, so a process confined to 4 CPUs of a 64-CPU machine gets 4
// threads. hardware_concurrency() may return 0 when it does not know, hence the lower bound of 1.
unsigned usableCpus() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Six significant digits, so 0.000012345678 becomes 1.23457e-05. NaN is the mark of a missing
// result throughout the program and turns into NA here.
std::string number(double v) {
    if (std::isnan(v)) return "NA";
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// The 97.5% point of the standard normal distribution, which leaves 2.5% on either side. With beta
// 0.5 and SE 0.1 the interval is exp(0.304) to exp(0.696), about 1.355 to 2.006.
constexpr double kZ975 = 1.959963984540054;

// The odds ratio, its interval, beta and SE of one term.
void appendTerm(std::string& line, double beta, double se) {
    // The interval is built on the log scale and then exponentiated, so its lower end cannot fall
    // below 0 and it is not symmetric about the odds ratio. A NaN beta or SE passes through exp
    // and shows as NA, so the number of columns stays the same.
    for (double v : {std::exp(beta), std::exp(beta - kZ975 * se), std::exp(beta + kZ975 * se)}) {
        line += '\t';
        line += number(v);
    }
    line += '\t';
    line += number(beta);
    line += '\t';
    line += number(se);
}

// The order of the names is a contract with appendLine, which writes the values without looking at
// them. A column added in one has to be added at the same place in the other.
std::string header(const Analysis& a) {
    std::string h = "SNP\tCHR\tBP\tA1\tA2\tNSETS\tCHISQ\tP";
    if (a.model == Model::genotypic)
        h += "\tOR_HET\tL95_HET\tU95_HET\tBETA_HET\tSE_HET\tOR_HOM\tL95_HOM\tU95_HOM\tBETA_HOM\tSE_HOM\tA1FREQ";
    else
        h += "\tOR\tL95\tU95\tBETA\tSE\tA1FREQ";
    if (a.withEnvironment) h += "\tBETA_GXE\tSE_GXE\tOR_GXE\tP_GXE\tCHISQ_2DF\tP_2DF";
    return h + "\n";
}

// Runs on the worker threads, one line per SNP, and changes nothing but the text it is given.
void appendLine(std::string& text, const SnpRecord& snp, const SnpResult& r, bool environment) {
    text += snp.name + '\t' + snp.chromosome + '\t' + snp.position + '\t' + snp.allele1 + '\t' + snp.allele2 + '\t' +
            std::to_string(r.sets) + '\t' + number(r.chisq) + '\t' + number(r.p);
    // Five columns per term, so the width of the row follows the size of r.beta and not the model.
    // A SNP without results must still carry one term, or two under the genotypic model
    // (heterozygous first), filled with NaN, or its row would be shorter than the header.
    for (std::size_t k = 0; k < r.beta.size(); ++k) appendTerm(text, r.beta[k], r.se[k]);
    text += '\t' + number(r.a1Frequency);
    if (environment)
        for (double v : {r.betaGxe, r.seGxe, std::exp(r.betaGxe), r.pGxe, r.chisq2df, r.p2df}) text += '\t' + number(v);
    text += '\n';
}

// The work of one item of the ring: a run of SNPs, their block bytes, then their lines and results.
struct Slot {
    // A slot is used again for later items, so its buffers keep their capacity. bytes and snps are
    // filled by work.take, text and results by the maker, and work.consume reads the last three.
    std::vector<unsigned char> bytes;
    std::vector<SnpRecord> snps;
    std::string text;
    std::vector<SnpResult> results;
};

// Looks for the program as a shell would, without starting it. With PATH unset the answer is
// false.
bool inPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string all = path;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t colon = std::min(all.find(':', start), all.size());
        // An empty entry in PATH means the current folder: "/usr/bin::/bin" is tried as /usr/bin,
        // "." and /bin. The loop's <= lets a colon at the end count as such an entry too.
        std::string file = colon > start ? all.substr(start, colon - start) : std::string(".");
        file += '/';
        file += program;
        if (access(file.c_str(), X_OK) == 0) return true;
        start = colon + 1;
    }
    return false;
}

// trivexa-plot from the folder of this program (the build folder, or the installed bin/); true when
// it drew both plots.
bool drawPlots(const std::string& table, const std::string& out, std::uint64_t sets) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    // readlink writes no terminating zero, so the string is built from the length it returned.
    std::string folder(self, std::size_t(length));
    folder = folder.substr(0, folder.rfind('/'));
    const std::string plot = folder + "/trivexa-plot";
    const std::string setsText = std::to_string(sets);
    // The list holds pointers into table, out and setsText, which must live until execv, and execv
    // needs the null pointer at its end. It is built before the fork because the child has only
    // the forking thread, and memory allocation there could wait for a lock held by another
    // thread.
    std::vector<const char*> argv = {"trivexa-plot", table.c_str(), out.c_str(), "--sets", setsText.c_str(), nullptr};
    // Text still in the buffer at the fork would be copied into the child as well.
    std::cout.flush();
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // The interrupting signals are blocked here for the thread that waits for them; the plots
        // take them as usual.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // What the plotting program prints on standard output is dropped, so that the summary line
        // stands alone there; its messages on standard error still reach the user.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execv(plot.c_str(), const_cast<char* const*>(argv.data()));
        std::fprintf(stderr, "trivexa-assoc: cannot run %s\n", plot.c_str());
        // Reached only when execv failed. _exit skips the exit handlers and stream buffers copied
        // from the parent; 127 is the shell's status for a command that cannot be run and makes
        // drawPlots return false.
        _exit(127);
    }
    int status = 0;
    // A wait interrupted by a signal returns -1 and is taken up again; otherwise the child's
    // status would be lost.
    while (waitpid(child, &status, 0) < 0) {
    }
    // A child ended by a signal counts as not drawn, just as one with a non-zero status does.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// The results are committed before the plots are drawn, because trivexa-plot reads the finished
// OUT.tsv by its final name. Plots that fail therefore cost neither the table nor the exit status,
// and the summary line just does not name them.
int main(int argc, char** argv) {
    const Options options = readOptions(argc, argv);
    // Comes before the worker threads start, since a new thread inherits the signal mask of the
    // one that creates it.
    takeOverInterruptingSignals();
    // A write beyond the file size limit (ulimit -f) fails as any failed write does.
    signal(SIGXFSZ, SIG_IGN);
    checkOutputFolder(options.out);
    std::vector<std::uint64_t> conditionAt;
    const Study study = readStudy(options.prefix, options.info, options.conditions, conditionAt);
    const int bed = openBed(options.prefix, study);
    if (study.familyIdIsSet)
        std::cerr << "trivexa-assoc: no info file; the family ID serves as the matched set, which is valid only "
                     "with one trio per family\n";

    Analysis analysis;
    analysis.study = &study;
    analysis.model = options.model;
    const std::uint64_t block = bedBlockSize(study.individualIds.size());
    std::vector<unsigned char> bytes(block);
    for (std::size_t c = 0; c < options.conditions.size(); ++c) {
        const std::uint64_t k = conditionAt[c];
        // A position equal to the number of SNPs stands for a name that was not found; real
        // positions run from 0 to snpCount - 1.
        if (k == study.snpCount)
            refuse("--condition: " + options.conditions[c] + " is not a SNP of " + options.prefix + ".bim");
        // A SNP named twice enters once. Two equal covariates would be collinear, and the model
        // could not tell their effects apart.
        if (std::find(analysis.conditionSnps.begin(), analysis.conditionSnps.end(), k) != analysis.conditionSnps.end()) continue;
        analysis.conditionSnps.push_back(k);
        // The .bed starts with 3 bytes of header, followed by one block of equal size per SNP.
        // With blocks of 3 bytes, SNP 2 starts at byte 3 + 2 * 3 = 9.
        if (::pread(bed, bytes.data(), block, off_t(3 + k * block)) != ssize_t(block))
            refuse("cannot read " + options.prefix + ".bed");
        std::vector<signed char> copies(study.individualIds.size());
        // The genotypes are unpacked once here, so the analysers can share them instead of
        // decoding the block again for each SNP tested.
        for (std::size_t i = 0; i < copies.size(); ++i) copies[i] = kCopiesOfCode[codeAt(bytes.data(), std::uint32_t(i))];
        analysis.conditionCopies.push_back(std::move(copies));
    }
    // A model of two SNPs takes each pseudocontrol for one individual at both. That holds for -pc1
    // output (the untransmitted alleles at every SNP, with -cepg too), not for -pc3's, whose k-th
    // pseudocontrol is the k-th other combination of parental alleles at each SNP on its own.
    const bool largerSets = std::any_of(study.sets.begin(), study.sets.end(),
                                        [](const MatchedSet& set) { return set.controls.size() > 1; });
    if (!options.conditions.empty() && largerSets)
        std::cerr << "trivexa-assoc: warning: --condition is valid on -pc1 output (with or without -cepg) only: "
                     "-pc3 pseudocontrols are not the same individuals at two SNPs, which inflates the "
                     "conditional tests\n";
    if (!analysis.conditionSnps.empty()) {
        // Their chromosomes, from a second pass over the .bim.
        analysis.conditionOnX.assign(analysis.conditionSnps.size(), false);
        BimReader bim(options.prefix);
        SnpRecord snp;
        for (std::uint64_t k = 0; bim.next(snp); ++k)
            for (std::size_t c = 0; c < analysis.conditionSnps.size(); ++c)
                if (analysis.conditionSnps[c] == k) analysis.conditionOnX[c] = snp.onX;
        // The covariates keep the order given; only the list of positions is sorted, for the look-up.
        std::sort(analysis.conditionSnps.begin(), analysis.conditionSnps.end());
    }
    std::size_t leftOut = 0;
    if (!options.env.empty()) {
        analysis.withEnvironment = true;
        analysis.environment = readEnvironment(options.env, study);
        // A NaN marks a case without a value. The count is for the summary line.
        for (double v : analysis.environment) leftOut += std::isnan(v);
    }

    OutputFile table;
    const std::string tableName = options.out + ".tsv";
    table.create(tableName, false);
    // The header goes in before the run starts, as work.consume does no more than append rows.
    table.stream() << header(analysis);
    std::unique_ptr<GwasSsfWriter> ssf;
    const std::string ssfName = options.out + ".gwas-ssf.tsv.gz";
    if (options.ssf) {
        SsfMeta meta;
        // The last folder separator and what precedes it are cut off: OUT "results/run1" gives
        // "run1.gwas-ssf.tsv.gz", and an OUT without a folder is kept whole.
        meta.dataFileName = ssfName.substr(ssfName.rfind('/') == std::string::npos ? 0 : ssfName.rfind('/') + 1);
        meta.analysisSoftware = "trivexa-assoc " TRIVEXA_VERSION;
        meta.model = std::string("conditional logistic regression, ") + modelName(options.model);
        if (analysis.withEnvironment) meta.model += ", with a gene-environment interaction";
        if (!options.conditions.empty()) meta.model += ", conditional on " + std::to_string(options.conditions.size()) + " SNPs";
        meta.matchedSets = study.sets.size();
        ssf = std::make_unique<GwasSsfWriter>(options.out, meta);
        warnOfLeftTemporaryFiles({&table, &ssf->table(), &ssf->metadata()});
    } else {
        warnOfLeftTemporaryFiles({&table});
    }

    const std::uint64_t nsnps = study.snpCount;
    // One reader serves the whole run and moves forward line by line. work.take therefore has to
    // be called in the order of the items and by one thread at a time, or records and genotype
    // blocks would no longer belong together.
    BimReader bim(options.prefix);
    // Aims at about 256 KiB of genotypes per item, within 1 to 512 SNPs: blocks of 1,000 bytes
    // give 262 SNPs, blocks of 100 bytes are capped at 512, and blocks above 256 KiB go one by
    // one. The inner max avoids a division by zero.
    const std::uint64_t perItem = std::clamp<std::uint64_t>((1u << 18) / std::max<std::uint64_t>(block, 1), 1, 512);
    const unsigned threads = options.threads ? options.threads : usableCpus();
    OrderedWork work;
    // Rounded up so that the last, shorter item counts: 1,000 SNPs at 262 per item make 4 items,
    // the last with 214. Without SNPs there are 0 items.
    work.items = (nsnps + perItem - 1) / perItem;
    work.workers = threads > 1 ? threads : 0;
    // The number of slots bounds the memory, as an item needs one to be held in. With 8 threads
    // there are 18, so the readers can stay ahead of the workers and finished items can wait for
    // their turn.
    work.slots = 2 * std::size_t(threads) + 2;
    std::vector<Slot> slots(work.slots);
    work.take = [&](std::uint64_t item, std::size_t slot) {
        const std::uint64_t first = item * perItem, count = std::min(perItem, nsnps - first);
        Slot& s = slots[slot];
        // 8 bytes beyond the last block, so that a field of codes can be read at its end.
        s.bytes.resize(count * block + 8);
        s.snps.resize(count);
        // readStudy has counted these lines already, so running out of them here means that the
        // file is no longer the same.
        for (SnpRecord& snp : s.snps)
            if (!bim.next(snp)) refuse(options.prefix + ".bim changed while it was read");
        std::uint64_t done = 0;
        while (done < count * block) {
            // pread may return fewer bytes than asked for, so the loop goes on from where it
            // stopped. 0 means the file ended before the last block and is refused like a read
            // error.
            const ssize_t got = ::pread(bed, s.bytes.data() + done, count * block - done, off_t(3 + first * block + done));
            if (got <= 0) refuse("cannot read " + options.prefix + ".bed");
            done += std::uint64_t(got);
        }
        return true;
    };
    work.newMaker = [&]() -> OrderedWork::Make {
        // An analyser is made per maker, so makers do not share its working state; the Analysis
        // behind them is common to all and must not change during the run. The shared_ptr keeps
        // the analyser alive as long as the returned function or a copy of it.
        auto analyser = std::make_shared<SnpAnalyser>(analysis);
        return [&, analyser](std::uint64_t item, std::size_t slot) {
            const std::uint64_t first = item * perItem, count = std::min(perItem, nsnps - first);
            Slot& s = slots[slot];
            // The slot still holds an earlier item's work. text is emptied, but resize keeps old
            // elements of results, so analyse() has to set each field it is responsible for.
            s.text.clear();
            s.results.resize(count);
            for (std::uint64_t k = 0; k < count; ++k) {
                // first + k is the SNP's position in the whole .bim, the same numbering as
                // conditionSnps. The line is formatted here as well, which leaves work.consume
                // little more than the writing.
                analyser->analyse(first + k, s.snps[k], s.bytes.data() + k * block, s.results[k]);
                appendLine(s.text, s.snps[k], s.results[k], analysis.withEnvironment);
            }
        };
    };

    // What the summary line needs: the chi-squares for the inflation factor (4 bytes a SNP), the
    // counts and the smallest P.
    std::vector<float> chisqs;
    // The first two exclude each other and, with the size of chisqs, add up to the number of SNPs.
    // estimated and infinite are counted independently of them.
    std::uint64_t untested = 0, uninformative = 0, estimated = 0, infinite = 0;
    // Above any P, so the first tested SNP replaces it; a value still above 1 at the end means
    // that none was tested.
    double bestP = 2;
    std::string bestSnp;
    bool ssfFailed = false;
    // Shown on a terminal and for more than ten items' worth of SNPs, so that logs and short runs
    // stay free of it.
    const bool progress = isatty(2) && nsnps > 10 * perItem;
    const auto started = std::chrono::steady_clock::now();
    auto lastShown = started;
    // Appends rows and updates the counts without a lock, so it relies on being called for one
    // item at a time and in their order, which is also what keeps the table in the .bim's order.
    // Returning false stops the run.
    work.consume = [&](std::uint64_t item, std::size_t slot) {
        Slot& s = slots[slot];
        table.stream() << s.text;
        // A failed write stops the run; it is reported once the workers have ended.
        if (!table.stream()) return false;
        const std::uint64_t first = item * perItem;
        for (std::size_t k = 0; k < s.results.size(); ++k) {
            const SnpResult& r = s.results[k];
            const SnpRecord& snp = s.snps[k];
            // Asked first, so that an untested SNP whose chi-square is NaN is not counted as
            // uninformative too.
            if (r.untested) {
                ++untested;
            } else if (std::isnan(r.chisq)) {
                ++uninformative;
            } else {
                chisqs.push_back(float(r.chisq));
                // The strict comparison keeps the earliest SNP among equal P values, and a NaN P
                // does not pass it.
                if (r.p < bestP) {
                    bestP = r.p;
                    bestSnp = snp.name;
                }
            }
            if (r.infinite) ++infinite;
            // Under the genotypic model the heterozygous term speaks for the SNP.
            if (!std::isnan(r.beta[0])) ++estimated;
            if (ssf) {
                SsfRow row;
                row.chromosome = snp.chromosome;
                // Text that is not a number gives 0, which the writer treats as an unknown
                // position and leaves out of its table.
                row.position = std::strtoull(snp.position.c_str(), nullptr, 10);
                row.effectAllele = snp.allele1;
                row.otherAllele = snp.allele2;
                // The format has room for one effect per SNP. With two terms the effect columns
                // become NaN, written as #NA, while P, the frequency and the number of sets are
                // still given.
                const bool one = r.beta.size() == 1;
                const double nan = std::nan("");
                row.beta = one ? r.beta[0] : nan;
                row.standardError = one ? r.se[0] : nan;
                row.effectAlleleFrequency = r.a1Frequency;
                row.pValue = r.p;
                row.variantId = snp.name;
                row.oddsRatio = one ? std::exp(r.beta[0]) : nan;
                row.ciLower = one ? std::exp(r.beta[0] - kZ975 * r.se[0]) : nan;
                row.ciUpper = one ? std::exp(r.beta[0] + kZ975 * r.se[0]) : nan;
                row.n = r.sets;
                if (!ssf->add(row)) {
                    ssfFailed = true;
                    return false;
                }
            }
        }
        if (progress) {
            const auto now = std::chrono::steady_clock::now();
            // At most two updates a second; the carriage return writes each over the one before.
            if (now - lastShown > std::chrono::milliseconds(500)) {
                lastShown = now;
                const std::uint64_t done = first + s.results.size();
                std::fprintf(stderr, "\rtrivexa-assoc: %llu of %llu SNPs (%.0f%%), %.0f s ", (unsigned long long)done,
                             (unsigned long long)nsnps, 100.0 * double(done) / double(nsnps),
                             std::chrono::duration<double>(now - started).count());
            }
        }
        return true;
    };
    bool written = false;
    try {
        written = work.run();
    } catch (const Refusal& refusal) {
        refuse(refusal.text);
    } catch (const std::bad_alloc&) {
        refuse("out of memory");
    }
    // Looked at first because a failure here also leaves written false, and it would otherwise be
    // blamed on OUT.tsv.
    if (ssfFailed) ssf->table().failWrite();
    if (!written) table.failWrite();
    if (progress) std::fprintf(stderr, "\r%60s\r", "");
    ::close(bed);
    if (ssf) {
        // finish() has to complete both files before the commit. The three are handed over in one
        // call, so that they appear together.
        ssf->finish();
        commitOutputFiles({&table, &ssf->table(), &ssf->metadata()});
    } else {
        commitOutputFiles({&table});
    }

    std::string lambda = "NA";
    if (!chisqs.empty()) {
        const std::size_t half = chisqs.size() / 2;
        // Puts the upper middle value at its sorted place with the smaller ones before it, without
        // a full sort. For an even count the lower middle is then the largest of the first half:
        // 1, 4, 2, 3 gives 3 and 2, so 2.5. The vector loses the .bim's order, which nothing below
        // needs.
        std::nth_element(chisqs.begin(), chisqs.begin() + half, chisqs.end());
        double median = chisqs[half];
        if (chisqs.size() % 2 == 0) median = (median + *std::max_element(chisqs.begin(), chisqs.begin() + half)) / 2;
        // The median of the chi-square's null distribution: 1 df, or 2 (2 ln 2) for the genotypic
        // model's 2-df test.
        const double nullMedian = options.model == Model::genotypic ? 1.3862943611198906 : 0.45493642311957283;
        char text[32];
        // Close to 1 when the statistics follow the null distribution: a median of 0.5 under a
        // 1-df test gives 0.5 / 0.4549 = 1.099.
        std::snprintf(text, sizeof text, "%.3f", median / nullMedian);
        lambda = text;
    }
    std::string wrote = tableName;
    if (ssf) wrote += ", " + ssfName + ", " + ssfName + "-meta.yaml";
    if (!options.plots) {
        // The caller draws them.
    } else if (!inPath("Rscript")) {
        std::cerr << "trivexa-assoc: Rscript was not found, so no plots (install r-base-core r-cran-survival "
                     "r-bioc-snpstats, then trivexa-plot " << tableName << " " << options.out << ")\n";
    } else if (drawPlots(tableName, options.out, study.sets.size())) {
        wrote += ", " + options.out + ".manhattan.png, " + options.out + ".qq.png";
    }

    char best[64] = "none";
    // Holds only if a SNP was tested, since bestP starts at 2. The same test below decides between
    // the SNP's name and "none".
    if (bestP <= 1) std::snprintf(best, sizeof best, " (P %.3g)", bestP);
    std::string line = "trivexa-assoc: " + std::to_string(nsnps) + " SNPs, " + std::to_string(study.sets.size()) +
                       " matched sets";
    if (options.model != Model::additive) line += std::string(", ") + modelName(options.model) + " model";
    if (analysis.withEnvironment) line += " (" + std::to_string(leftOut) + " without an environment value, left out)";
    if (untested > 0)
        line += "; " + std::to_string(untested) + " SNPs not tested (NA: condition SNPs, X SNPs under this model)";
    line += "; " + std::to_string(uninformative) + " SNPs without an informative set (CHISQ NA); BETA and SE for " +
            std::to_string(estimated) + " SNPs";
    // "More" is meant literally: an infinite estimate is stored as NaN and so is not among those
    // counted as estimated.
    if (infinite > 0) line += ", " + std::to_string(infinite) + " more with an infinite estimate (NA)";
    line += "; lambda " + lambda + "; smallest P: " + (bestP <= 1 ? bestSnp + best : std::string("none")) +
            "; wrote " + wrote + "\n";
    // The summary goes to standard output in one piece, while warnings and progress go to standard
    // error, so a script can capture it alone.
    std::cout << line;
    return 0;
}
