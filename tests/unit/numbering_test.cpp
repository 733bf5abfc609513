#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/numbering.h"
#include "support/ends_in_time.h"

using namespace trivexa;

// The numbering of families and subject keys.

TEST(Numbering, NumbersFollowFirstMentionThroughEveryGrowth) {
    // 200,000 keys of 70,000 families pass many doublings of both tables; each key is asked for again
    // right after it is new and once more after all the others, and must keep its number. The IDs
    // differ only in their last digits, as family-file IDs do.
    Numbering numbering;
    const auto family = [](std::uint32_t k) { return "FAM" + std::to_string(k / 3); };
    const auto individual = [](std::uint32_t k) { return "ID" + std::to_string(k); };
    constexpr std::uint32_t kKeys = 200000;
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        const std::uint32_t pedigree = numbering.pedigreeNumberFor(family(k));
        ASSERT_EQ(pedigree, k / 3 + 1) << family(k);
        ASSERT_EQ(numbering.subjectNumberFor(pedigree, individual(k)), k + 1) << k;
        const std::uint32_t earlier = k / 2;
        ASSERT_EQ(numbering.subjectNumberFor(numbering.pedigreeNumberFor(family(earlier)), individual(earlier)),
                  earlier + 1)
            << earlier;
    }
    EXPECT_EQ(numbering.subjectCount(), kKeys);
    EXPECT_EQ(numbering.pedigreeCount(), (kKeys + 2) / 3);
    for (std::uint32_t k = 0; k < kKeys; ++k) {
        const std::string key = family(k) + "-" + individual(k);
        ASSERT_EQ(numbering.findSubject(key), k + 1) << key;
        ASSERT_EQ(numbering.keyOf(k + 1), key) << k + 1;
        ASSERT_EQ(numbering.findPedigree(family(k)), k / 3 + 1);
        ASSERT_EQ(numbering.familyIdOf(k / 3 + 1), family(k));
    }
    // The same individual ID in another family is another key.
    EXPECT_EQ(numbering.findSubject("FAM1-ID0"), std::nullopt);
    EXPECT_EQ(numbering.findPedigree("FAM70000"), std::nullopt);
    EXPECT_EQ(numbering.keyOf(0), std::nullopt);
    EXPECT_EQ(numbering.keyOf(kKeys + 1), std::nullopt);
}

TEST(Numbering, KeysAreExactBytes) {
    // Prefixes, letter case and NUL bytes make keys of their own.
    Numbering numbering;
    const std::vector<std::pair<std::string, std::string>> keys = {{"a", "b"},
                                                                   {"a", "bc"},
                                                                   {"ab", "c"},
                                                                   {"A", "b"},
                                                                   {"a", "B"},
                                                                   {std::string("a\0", 2), "b"},
                                                                   {"a", std::string("b\0", 2)}};
    for (std::uint32_t k = 0; k < keys.size(); ++k)
        EXPECT_EQ(numbering.subjectNumberFor(numbering.pedigreeNumberFor(keys[k].first), keys[k].second), k + 1) << k;
    for (std::uint32_t k = 0; k < keys.size(); ++k) {
        const std::string key = keys[k].first + "-" + keys[k].second;
        EXPECT_EQ(numbering.findSubject(key), k + 1) << k;
        EXPECT_EQ(numbering.keyOf(k + 1), key) << k;
    }
    EXPECT_EQ(numbering.pedigreeCount(), 4u);
    EXPECT_EQ(numbering.findSubject("a"), std::nullopt);
    EXPECT_EQ(numbering.findSubject("b-a"), std::nullopt);
    const Numbering empty;
    EXPECT_EQ(empty.findSubject("a-b"), std::nullopt);
    EXPECT_EQ(empty.findPedigree("a"), std::nullopt);
    EXPECT_EQ(empty.keyOf(1), std::nullopt);
}

TEST(Numbering, AKeyIsItsWholeTextWhereverItsDashesSplitIt) {
    // Family, individual ID and the number that the key gets, in order; a key equal in text to an
    // earlier one gets the earlier number, and keyOf gives the text of the first mention's parts.
    struct Mention {
        const char* family;
        const char* individual;
        std::uint32_t number;
    };
    const Mention mentions[] = {
        {"A", "B-C", 1},    // A-B-C
        {"A-B", "C", 1},    // A-B-C again, from a family numbered later
        {"A-B-C", "D", 2},  // A-B-C-D
        {"A", "B-C-D", 2},  // the same text, split at its first "-"
        {"A-B", "C-D", 2},  // and at its second
        {"A-", "B", 3},     // A--B
        {"A", "-B", 3},     // A--B: an individual ID that begins with "-"
        {"X", "B-C", 4},    // X-B-C: no family X-B, so a key of its own
        {"X-B", "C", 4},    // X-B-C, found under family X
        {"X-B", "C-", 5},   // X-B-C-
    };
    Numbering numbering;
    for (const Mention& m : mentions)
        EXPECT_EQ(numbering.subjectNumberFor(numbering.pedigreeNumberFor(m.family), m.individual), m.number)
            << m.family << " " << m.individual;
    EXPECT_EQ(numbering.subjectCount(), 5u);
    EXPECT_EQ(numbering.keyOf(1), "A-B-C");
    EXPECT_EQ(numbering.keyOf(2), "A-B-C-D");
    EXPECT_EQ(numbering.keyOf(3), "A--B");
    for (const char* key : {"A-B-C", "A-B-C-D", "A--B", "X-B-C", "X-B-C-"})
        EXPECT_TRUE(numbering.findSubject(key)) << key;
    EXPECT_EQ(numbering.findSubject("A-B"), std::nullopt);
    EXPECT_EQ(numbering.findSubject("A-B-C-"), std::nullopt);
}

TEST(Numbering, EveryFillLevelFindsPresentAndAbsentKeys) {
    // After each new family and key, through the growth of both tables from their first 16 slots: every
    // present family and key is found with its number and absent ones are not. A table that let itself
    // fill up would search for an absent entry without end, so the whole walk has a time limit.
    constexpr std::uint32_t kKeys = 1500;
    // Family Fk and its key Fk-Ik are the k-th; F0 and Gk are never numbered.
    std::vector<std::string> families, keys, others;
    for (std::uint32_t k = 0; k <= kKeys + 1; ++k) {
        families.push_back(std::string("F").append(std::to_string(k)));
        keys.push_back(families.back() + "-I" + std::to_string(k));
        others.push_back(std::string("G").append(std::to_string(k)));
    }
    auto failures = std::make_shared<std::vector<std::string>>();
    EXPECT_TRUE(endsInTime(
        [failures, families, keys, others] {
            Numbering numbering;
            const auto failed = [&](const std::string& what, std::uint32_t n) {
                if (failures->size() < 10) failures->push_back(what + " at " + std::to_string(n) + " entries");
            };
            for (std::uint32_t n = 1; n <= kKeys; ++n) {
                const std::string individual = keys[n].substr(families[n].size() + 1);
                if (numbering.subjectNumberFor(numbering.pedigreeNumberFor(families[n]), individual) != n)
                    failed("the new key " + keys[n], n);
                for (std::uint32_t k = 1; k <= n; ++k) {
                    if (numbering.findPedigree(families[k]) != k) failed("family " + families[k], n);
                    if (numbering.findSubject(keys[k]) != k) failed("key " + keys[k], n);
                }
                for (const std::string* absent : {&families[0], &others[n], &families[n + 1]})
                    if (numbering.findPedigree(*absent)) failed("absent family " + *absent, n);
                // Absent keys: one of a family not numbered, and one of a present family.
                for (const std::string& absent : {keys[n + 1], families[n] + "-J"})
                    if (numbering.findSubject(absent)) failed("absent key " + absent, n);
            }
        },
        std::chrono::seconds(10)));
    for (const std::string& failure : *failures) ADD_FAILURE() << failure;
}

TEST(Numbering, IdsOfEveryLengthAroundTheShortEntriesKeepTheirTexts) {
    // A family ID of up to 15 bytes and an individual ID of up to 11 are held in their entry, longer
    // ones in the text store: around both limits, IDs that differ in their last byte only or in
    // length only are keys of their own, their texts come back whole, also once the tables are gone,
    // and the "-" rules hold for long IDs too.
    Numbering numbering;
    std::vector<std::string> families, individuals;
    for (std::size_t length : {1, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 24, 40}) {
        families.push_back(std::string(length, 'f'));
        families.push_back(std::string(length - 1, 'f') + 'g');
        individuals.push_back(std::string(length, 'i'));
        individuals.push_back(std::string(length - 1, 'i') + std::string("\0", 1));
    }
    std::uint32_t keys = 0;
    for (std::size_t f = 0; f < families.size(); ++f) {
        ASSERT_EQ(numbering.pedigreeNumberFor(families[f]), f + 1) << families[f];
        for (const std::string& individual : individuals)
            ASSERT_EQ(numbering.subjectNumberFor(std::uint32_t(f + 1), individual), ++keys) << families[f];
    }
    std::vector<std::string_view> caseIds;
    keys = 0;
    for (std::size_t f = 0; f < families.size(); ++f) {
        EXPECT_EQ(numbering.findPedigree(families[f]), f + 1);
        EXPECT_EQ(numbering.familyIdOf(std::uint32_t(f + 1)), families[f]);
        for (const std::string& individual : individuals) {
            ++keys;
            EXPECT_EQ(numbering.findSubject(families[f] + "-" + individual), keys);
            EXPECT_EQ(numbering.keyOf(keys), families[f] + "-" + individual);
            caseIds.push_back(numbering.individualIdOf(keys, std::uint32_t(f + 1)));
        }
    }
    std::vector<std::string_view> familyIds;
    for (std::size_t f = 0; f < families.size(); ++f) familyIds.push_back(numbering.familyIdOf(std::uint32_t(f + 1)));
    numbering.releaseTables();
    for (std::size_t k = 0; k < caseIds.size(); ++k) EXPECT_EQ(caseIds[k], individuals[k % individuals.size()]) << k;
    for (std::size_t f = 0; f < families.size(); ++f) EXPECT_EQ(familyIds[f], families[f]);

    Numbering dashes;
    const std::string longFamily(20, 'L');
    const std::string longIndividual(20, 'm');
    EXPECT_EQ(dashes.subjectNumberFor(dashes.pedigreeNumberFor(longFamily), "x-" + longIndividual), 1u);
    EXPECT_EQ(dashes.subjectNumberFor(dashes.pedigreeNumberFor(longFamily + "-x"), longIndividual), 1u);
    EXPECT_EQ(dashes.individualIdOf(1, longFamily + "-x"), longIndividual);
    EXPECT_EQ(dashes.individualIdOf(1, std::uint32_t(2)), longIndividual);
    EXPECT_EQ(dashes.individualIdOf(1, std::uint32_t(1)), "x-" + longIndividual);
    EXPECT_EQ(dashes.keyOf(1), longFamily + "-x-" + longIndividual);
}
