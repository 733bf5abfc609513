/*
 * Turns a PLINK file set into matched sets of one case and its controls, refusing input that
 * doesn't fit together. readStudy comes first: it counts the .bim records, reads the .fam and
 * groups individuals into sets, either by the info file or by family ID. openBed then needs that
 * Study to check the .bed size, and readEnvironment needs it to find individuals and give one
 * value per set. Individuals are known throughout by their 0-based row in the .fam, so the order
 * of its rows must be kept. All problems leave through refuse.
 */
#include "assoc/study_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "core/bed_format.h"
#include "core/field_reader.h"
#include "core/file_names.h"
#include "core/report.h"

namespace trivexa::assoc {

namespace {
// Static initialisation runs on the main thread.
const std::thread::id mainThread = std::this_thread::get_id();
}  // namespace

// A worker thread throws, so that the refusal can be caught and passed on; the main thread reports
// through fail. The code after each call relies on control not coming back, as when openBed goes
// on to use the descriptor.
void refuse(const std::string& text) {
    if (std::this_thread::get_id() != mainThread) throw Refusal{text};
    fail("trivexa-assoc: " + text + "\n");
}

// Cuts the four characters of the suffix, so "run.BED" and "run" both give "run"; other names stay
// as they are.
std::string fileSetPrefix(const std::string& name) {
    return endsWithIgnoringCase(name, ".bed") ? name.substr(0, name.size() - 4) : name;
}

void checkOutputFolder(const std::string& out) {
    const std::size_t slash = out.rfind('/');
    // "out" gives ".", "/out" gives "/" (the general rule would give an empty name) and "a/b/out"
    // gives "a/b".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : out.substr(0, slash);
    struct stat info;
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        refuse("the output folder " + folder + " does not exist (output " + out + ")");
    if (access(folder.c_str(), W_OK) != 0) refuse("the output folder " + folder + " is not writable (output " + out + ")");
}

namespace {

// Calls `record(fields, lineNumber)` with the white-space separated fields of each line of `file`
// that holds any (line numbers from 1); a file that cannot be opened or read to its end is refused.
template <class Record>
void forEachLine(const std::string& file, Record record) {
    std::ifstream in(file);
    if (!in) refuse("cannot open " + file);
    std::vector<std::string> fields;
    std::string line, field;
    std::size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The callback gets the vector by reference and may have moved it away; clearing makes it
        // empty and usable again.
        fields.clear();
        std::istringstream words(line);
        while (words >> field) fields.push_back(field);
        if (!fields.empty()) record(fields, number);
    }
    // The loop also stops at the ordinary end of the file, which sets eof and fail; bad is what
    // tells a read error apart.
    if (in.bad()) refuse("cannot read " + file);
}

// The records of a .fam file, six fields each, blank lines skipped.
std::vector<std::vector<std::string>> readRecords(const std::string& file) {
    std::vector<std::vector<std::string>> records;
    forEachLine(file, [&](std::vector<std::string>& f, std::size_t) {
        if (f.size() != 6) refuse(file + " does not hold whole records of six fields");
        records.push_back(std::move(f));
    });
    return records;
}

// True for an ID made of an owner, "-pseudo-" (8 characters) and at least one digit up to the end:
// "A-pseudo-2" gives the owner "A", while "A-pseudo-" and "A-pseudo-2b" are turned down and leave
// `owner` untouched. The search runs from the right, so an owner's ID may itself contain the
// marker.
bool endsInPseudoNumber(const std::string& id, std::string& owner) {
    const std::size_t at = id.rfind("-pseudo-");
    if (at == std::string::npos || at + 8 == id.size()) return false;
    for (std::size_t k = at + 8; k < id.size(); ++k)
        if (id[k] < '0' || id[k] > '9') return false;
    owner = id.substr(0, at);
    return true;
}

}  // namespace

// in_ is opened from file_, so file_ must be declared before in_ in the class: members are
// initialised in order of declaration.
BimReader::BimReader(const std::string& prefix) : file_(prefix + ".bim"), in_(file_) {
    if (!in_) refuse("cannot open " + file_);
}

// Fills `snp` from the next line that isn't blank and returns false at the end of the file. The
// caller's strings are reused from one record to the next.
bool BimReader::next(SnpRecord& snp) {
    while (std::getline(in_, line_)) {
        const char* c = line_.c_str();
        // The null entry stands for the third field, which is counted but not stored.
        std::string* field[6] = {&snp.chromosome, &snp.name, nullptr, &snp.position, &snp.allele1, &snp.allele2};
        unsigned k = 0;
        while (true) {
            while (isFieldSeparator(*c)) ++c;
            if (*c == '\0') break;
            const char* start = c;
            while (*c != '\0' && !isFieldSeparator(*c)) ++c;
            // The bound keeps a long line from running past the array, while k still counts the
            // extra fields so that the line is refused below.
            if (k < 6 && field[k]) field[k]->assign(start, c);
            ++k;
        }
        if (k == 0) continue;
        if (k != 6) refuse(file_ + " does not hold whole records of six fields");
        snp.onX = snp.chromosome == "23" || snp.chromosome == "X";
        return true;
    }
    // A failed read is no end of the file.
    if (in_.bad()) refuse("cannot read " + file_);
    return false;
}

// `found` receives, for each name in `find`, the 0-based position of the first SNP so named, or
// the SNP count when there is none: with 3 SNPs, an absent name gives 3.
Study readStudy(const std::string& prefix, const std::string& infoFile, const std::vector<std::string>& find,
                std::vector<std::uint64_t>& found) {
    Study study;
    {
        BimReader bim(prefix);
        SnpRecord snp;
        // All ones marks a name not met yet. The count can't serve here, since it is known only
        // once the whole .bim is read.
        found.assign(find.size(), ~std::uint64_t(0));
        while (bim.next(snp)) {
            for (std::size_t k = 0; k < find.size(); ++k)
                if (found[k] == ~std::uint64_t(0) && snp.name == find[k]) found[k] = study.snpCount;
            ++study.snpCount;
        }
        for (auto& f : found)
            if (f == ~std::uint64_t(0)) f = study.snpCount;
    }
    const auto fam = readRecords(prefix + ".fam");
    const std::size_t n = fam.size();
    std::vector<bool> isCase(n);
    bool anyCase = false;
    for (std::size_t k = 0; k < n; ++k) {
        study.familyIds.push_back(fam[k][0]);
        study.individualIds.push_back(fam[k][1]);
        study.male.push_back(fam[k][4] == "1");
        isCase[k] = fam[k][5] == "2";
        anyCase = anyCase || isCase[k];
    }
    if (!anyCase)
        refuse("the file set holds no cases: the tool found no trios; affected children need phenotype 2 "
               "and both parents in their family");

    std::vector<std::string> setOf(n);
    std::vector<bool> pseudo(n);
    if (!infoFile.empty()) {
        std::vector<std::vector<std::string>> info;
        forEachLine(infoFile, [&](std::vector<std::string>& f, std::size_t) {
            if (f.size() < 4) refuse(infoFile + " line " + std::to_string(info.size() + 1) + " has fewer than 4 fields");
            info.push_back(std::move(f));
        });
        // The sets are attached by row number, so the info file must have the same individuals in
        // the same order, not just the same ones. The size test comes first and keeps the loop
        // within `info`.
        bool same = info.size() == n;
        for (std::size_t k = 0; same && k < n; ++k) same = info[k][0] == fam[k][0] && info[k][1] == fam[k][1];
        if (!same)
            refuse(infoFile + " does not list the individuals of " + prefix +
                   ".fam in their order: give the info file of the run that wrote " + prefix);
        for (std::size_t k = 0; k < n; ++k) {
            setOf[k] = info[k][3];
            // An individual whose second and third info fields differ is taken as a pseudocontrol.
            pseudo[k] = info[k][1] != info[k][2];
        }
    } else {
        study.familyIdIsSet = true;
        std::unordered_map<std::string, int> casesOfFamily;
        // Family and individual ID joined by a tab. Fields are split at white space and can't hold
        // one, so two different pairs can't give the same key.
        std::unordered_map<std::string, bool> caseKeys;
        for (std::size_t k = 0; k < n; ++k)
            if (isCase[k]) {
                ++casesOfFamily[fam[k][0]];
                caseKeys[fam[k][0] + "\t" + fam[k][1]] = true;
            }
        bool anyPseudo = false, twoCases = false;
        for (std::size_t k = 0; k < n; ++k) {
            std::string owner;
            // The suffix alone isn't enough: the owner must be a case of the same family, so an
            // ordinary individual with such an ID isn't mistaken for a pseudocontrol.
            pseudo[k] = !isCase[k] && endsInPseudoNumber(fam[k][1], owner) && caseKeys.count(fam[k][0] + "\t" + owner);
            anyPseudo = anyPseudo || pseudo[k];
            setOf[k] = fam[k][0];
        }
        for (auto& [family, count] : casesOfFamily) twoCases = twoCases || count > 1;
        // With two cases in a family, grouping by family ID would merge their sets into one.
        if (anyPseudo && twoCases)
            refuse(prefix + ".fam has families with more than one case (a run with -xtrio): the family ID "
                            "does not identify the matched set there; give the run's info file with --info");
    }
    if (std::find(pseudo.begin(), pseudo.end(), true) == pseudo.end())
        refuse(prefix + ".fam holds no pseudocontrols: give a file set written by trivexa (its -o name), "
                        "not the study's own file set");

    // Sets in order of first appearance; a set's case is its member of phenotype 2.
    std::unordered_map<std::string, std::size_t> number;
    std::vector<std::vector<std::uint32_t>> members;
    // -1 until the set's case is met; the signed 64-bit type leaves room for it beside all 32-bit
    // indices.
    std::vector<std::int64_t> caseOf;
    for (std::size_t k = 0; k < n; ++k) {
        auto [it, added] = number.try_emplace(setOf[k], members.size());
        if (added) {
            members.emplace_back();
            caseOf.push_back(-1);
        }
        // The first case in .fam order becomes the set's case; the other members, a further case
        // included, go to the controls.
        if (isCase[k] && caseOf[it->second] < 0) caseOf[it->second] = std::int64_t(k);
        else members[it->second].push_back(std::uint32_t(k));
    }
    for (std::size_t s = 0; s < members.size(); ++s) {
        // A group without a case makes no set, so positions in study.sets can differ from the
        // numbers given above.
        if (caseOf[s] < 0) continue;
        MatchedSet set;
        set.caseIndex = std::uint32_t(caseOf[s]);
        set.controls = std::move(members[s]);
        set.male = study.male[set.caseIndex];
        study.sets.push_back(std::move(set));
    }
    return study;
}

// Returns an open descriptor that the caller must close.
int openBed(const std::string& prefix, const Study& study) {
    const std::string file = prefix + ".bed";
    const int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) refuse("cannot open " + file);
    unsigned char header[3] = {0, 0, 0};
    // pread leaves the file offset at 0, and a file shorter than the header shows as a count below
    // 3.
    const ssize_t got = ::pread(fd, header, 3, 0);
    if (got != 3 || header[0] != kBedMagic0 || header[1] != kBedMagic1 || header[2] != kBedSnpMajor)
        refuse(file + " is not a SNP-major PLINK .bed file");
    struct stat info;
    fstat(fd, &info);
    // A SNP's block has 2 bits per individual, rounded up to whole bytes: 10 individuals take 3
    // bytes, so 5 SNPs need 3 + 15 = 18. Demanding the exact size catches a truncated .bed as well
    // as one that belongs to another .fam or .bim.
    const std::uint64_t need = 3 + bedBlockSize(study.individualIds.size()) * study.snpCount;
    if (std::uint64_t(info.st_size) != need)
        refuse(file + " has " + std::to_string(info.st_size) + " bytes; " + std::to_string(study.snpCount) +
               " SNPs of " + std::to_string(study.individualIds.size()) + " individuals need " + std::to_string(need));
    return fd;
}

// Gives one value per matched set, in the order of study.sets: that of the set's case. Lines for
// controls are checked alike but don't affect the result.
std::vector<double> readEnvironment(const std::string& file, const Study& study) {
    std::unordered_map<std::string, std::size_t> individual;
    for (std::size_t k = 0; k < study.individualIds.size(); ++k)
        individual[study.familyIds[k] + "\t" + study.individualIds[k]] = k;
    // NaN stands for missing, both for individuals the file doesn't list and for those given as
    // NA.
    std::vector<double> value(study.individualIds.size(), std::nan(""));
    forEachLine(file, [&](const std::vector<std::string>& f, std::size_t number) {
        // A header line FID IID NAME.
        if (number == 1 && f[0] == "FID") return;
        if (f.size() != 3) refuse(file + " line " + std::to_string(number) + " does not hold FID IID VALUE");
        auto it = individual.find(f[0] + "\t" + f[1]);
        if (it == individual.end())
            refuse(file + " line " + std::to_string(number) + ": " + f[0] + " " + f[1] + " is not in the .fam");
        if (f[2] == "NA") return;
        char* end = nullptr;
        const double v = std::strtod(f[2].c_str(), &end);
        // strtod stops at the first character it can't use, so "1.5x" is caught by the end test.
        // It does accept "nan" and "inf"; the finite test rejects them, which keeps NaN for
        // missing values.
        if (end == f[2].c_str() || *end != '\0' || !std::isfinite(v))
            refuse(file + " line " + std::to_string(number) + ": the value " + f[2] + " is not a number or NA");
        // When an individual is listed twice, the later number replaces the earlier, but a later
        // NA leaves it standing.
        value[it->second] = v;
    });
    std::vector<double> ofSet(study.sets.size());
    for (std::size_t s = 0; s < study.sets.size(); ++s) ofSet[s] = value[study.sets[s].caseIndex];
    return ofSet;
}

}  // namespace trivexa::assoc
