#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/genotype.h"

namespace trivexa {

// One individual: a family-file record or a pseudocontrol. It holds only the genotype (or, in an
// interaction run, the two genotypes) of the SNP being processed, so its size does not depend on the
// number of SNPs.
class Subject {
public:
    Subject(std::uint32_t fatherNumber, std::uint32_t motherNumber, std::int32_t sex, bool affected,
            std::string individualId)
        : fatherNumber(fatherNumber), motherNumber(motherNumber), sex(sex), affected(affected),
          individualId(std::move(individualId)) {}
    virtual ~Subject() = default;

    // `snp` selects the SNP of an interaction pair: 1 for the first, any other value for the second.
    virtual void setGenotype(bool /*first*/, bool /*second*/, std::int32_t /*snp*/) {}
    virtual Genotype getGenotype(std::int32_t /*snp*/) const { return kMissingGenotype; }

    std::uint32_t fatherNumber;
    std::uint32_t motherNumber;
    std::int32_t sex;
    bool affected;
    std::string individualId;
    // Position of the subject's record in the family file, which is the position of its code in every
    // block of the input .bed; kNoRecord for a pseudocontrol.
    std::uint32_t recordIndex = kNoRecord;
    static constexpr std::uint32_t kNoRecord = UINT32_MAX;
};

class SubjectOneSnp : public Subject {
public:
    using Subject::Subject;
    void setGenotype(bool first, bool second, std::int32_t) override { genotype = {first, second}; }
    Genotype getGenotype(std::int32_t) const override { return genotype; }

    Genotype genotype;
};

class SubjectTwoSnps : public Subject {
public:
    using Subject::Subject;
    void setGenotype(bool first, bool second, std::int32_t snp) override {
        (snp == 1 ? genotype1 : genotype2) = {first, second};
    }
    Genotype getGenotype(std::int32_t snp) const override { return snp == 1 ? genotype1 : genotype2; }

    Genotype genotype1;
    Genotype genotype2;
};

// The kind of subject is chosen once per run by the interaction mode.
inline std::unique_ptr<Subject> makeSubject(bool interactionMode, std::uint32_t fatherNumber,
                                            std::uint32_t motherNumber, std::int32_t sex, bool affected,
                                            std::string individualId) {
    if (interactionMode)
        return std::make_unique<SubjectTwoSnps>(fatherNumber, motherNumber, sex, affected, std::move(individualId));
    return std::make_unique<SubjectOneSnp>(fatherNumber, motherNumber, sex, affected, std::move(individualId));
}

}  // namespace trivexa
