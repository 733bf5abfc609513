#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "core/field_reader.h"
#include "core/map_output.h"
#include "core/pedigree_data.h"
#include "core/report.h"
#include "generate/generation.h"
#include "input/input_rules.h"
#include "input/input_stage.h"
#include "input/proband_file.h"

using namespace trivexa;

// Every reader of an input meets a read that fails (a failing disk) as the file buffer reports it:
// bytes up to the failure, then an exception from the buffer, which a stream's read turns into its bad
// state. Each reader then ends the run with its file's message, never with a shorter file.

namespace {

// A text served a few bytes at a time whose read fails once `failAt` bytes have been read, as a file
// buffer's does: by throwing. Positioned reads work when `seekable`, as on a file.
class FailingBuffer : public std::streambuf {
public:
    FailingBuffer(std::string text, std::size_t failAt, bool seekable = true)
        : text_(std::move(text)), failAt_(failAt), seekable_(seekable) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (next_ >= failAt_) throw std::ios_base::failure("read error");
        const std::size_t end = std::min({text_.size(), failAt_, next_ + 7});
        if (next_ >= end) return traits_type::eof();
        char* data = text_.data();
        setg(data + next_, data + next_, data + end);
        next_ = end;
        return traits_type::to_int_type(*gptr());
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (!seekable_) return pos_type(off_type(-1));
        const off_type current = off_type(next_) - off_type(egptr() - gptr());
        const off_type base = dir == std::ios_base::beg   ? 0
                              : dir == std::ios_base::cur ? current
                                                          : off_type(text_.size());
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode) override {
        if (!seekable_ || off_type(position) < 0 || std::size_t(off_type(position)) > text_.size())
            return pos_type(off_type(-1));
        next_ = std::size_t(off_type(position));
        setg(text_.data() + next_, text_.data() + next_, text_.data() + next_);
        return position;
    }

private:
    std::string text_;
    std::size_t failAt_;
    bool seekable_;
    std::size_t next_ = 0;  // the text's position after the bytes in the get area
};

struct RunEnded {};

// Standard error of `read`, which is expected to end the run through the error exit; "returned" when
// it does not.
std::string errorOf(const std::function<void()>& read) {
    resetOutputState();
    outputState().endRun = [] { throw RunEnded{}; };
    testing::internal::CaptureStderr();
    bool ended = false;
    try {
        read();
    } catch (const RunEnded&) {
        ended = true;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    resetOutputState();
    return ended ? err : "returned";
}

Options inputOptions() {
    Options options;
    options.inputFileName = "in.bed";
    options.outputFileName = "out";
    return options;
}

struct NoOutputs : MapOutput {
    void begin() override {}
    void record(const MapRecord&) override { ++records; }
    void end(std::uint32_t) override {}
    int records = 0;
};

const std::string kBim = "1 snp1 0 1 A C\n1 snp2 0 2 A C\n1 snp3 0 3 A C\n";
const std::string kFam = "F1 D 0 0 1 1\nF1 M 0 0 2 1\nF1 C D M 2 2\n";
const std::string kProbands = "F1 C\nF2 X\n";

}  // namespace

// The failure after every number of bytes short of the whole text, for each text reader: never a
// shorter file, always the file's message.
TEST(ReadErrors, EveryTextReaderEndsWithItsFilesMessage) {
    const struct {
        const char* reader;
        std::string text;
        std::function<std::string(std::istream&)> read;  // the error, or "returned"
    } readers[] = {
        {"map file", kBim,
         [](std::istream& in) {
             PedigreeData data(inputOptions());
             NoOutputs outputs;
             return errorOf([&] { readSnpMap(in, outputs, data); });
         }},
        {"family file", kFam,
         [](std::istream& in) {
             PedigreeData data(inputOptions());
             return errorOf([&] { readFamilyRecords(in, data); });
         }},
        {"proband file", kProbands,
         [](std::istream& in) {
             Numbering numbering;
             std::map<std::uint32_t, std::set<std::uint32_t>> probands;
             return readProbands(in, numbering, probands) ? "read" : "refused";
         }},
        {"whole text check", kFam, [](std::istream& in) { return isReadableText(in) ? "read" : "refused"; }},
    };
    const std::map<std::string, std::string> failure = {
        {"map file", "\nCannot read SNP file: in.bim!\n"},
        {"family file", "\nCannot read corresponding family file: in.fam!\n"},
        {"proband file", "refused"},
        {"whole text check", "refused"}};
    for (const auto& r : readers) {
        for (std::size_t failAt = 0; failAt <= r.text.size(); ++failAt) {
            SCOPED_TRACE(std::string(r.reader) + " failing after " + std::to_string(failAt) + " bytes");
            FailingBuffer buffer(r.text, failAt);
            std::istream in(&buffer);
            // A failure at the very end is still a failure: the read that would find the end fails.
            EXPECT_EQ(r.read(in), failure.at(r.reader));
        }
    }
}

// The reader reads in chunks of 64 KiB: the fields of the chunks read before the failure are handed
// out, but not the field that the first chunk's end cut, nor anything of the read that failed.
TEST(ReadErrors, TheReaderHandsOutNoFieldThatTheFailureCut) {
    std::string text;
    while (text.size() < 100000) text += "ab ";
    FailingBuffer buffer(text, 80000);
    std::istream in(&buffer);
    FieldReader reader(in);
    std::size_t fields = 0;
    for (std::string field; reader.next(field); ++fields) ASSERT_EQ(field, "ab");
    EXPECT_EQ(fields, 65536u / 3);
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.reachedEnd());
}

TEST(ReadErrors, ANulByteFailsTheReaderAndTheWholeTextCheck) {
    const std::string text = std::string("a b\nc\0d e\n", 10);
    std::istringstream in(text);
    EXPECT_FALSE(isReadableText(in));
    EXPECT_EQ(in.tellg(), 0) << "the check puts the stream back where it stood";

    // Read in records, as the family file is.
    FieldReader reader(in);
    std::vector<std::string_view> fields;
    EXPECT_EQ(reader.nextRecords(2, 64, fields), 0u);
    EXPECT_TRUE(reader.failed());

    // A text without one passes, and the stream stands where it stood.
    std::istringstream clean("F1 C\nF2 X\n");
    clean.ignore(3);
    EXPECT_TRUE(isReadableText(clean));
    std::string rest;
    clean >> rest;
    EXPECT_EQ(rest, "C");
}

TEST(ReadErrors, ANonSeekableStreamPassesTheWholeTextCheckUnread) {
    FailingBuffer buffer(kFam, 0, false);
    std::istream in(&buffer);
    EXPECT_TRUE(isReadableText(in));
    FieldReader reader(in);
    std::string field;
    EXPECT_FALSE(reader.next(field));
    EXPECT_TRUE(reader.failed());
}

// The two blocks of an interaction run, read at their positions or, from a pipe, by a walk of every
// block: a read that fails anywhere is the .bed's read error.
TEST(ReadErrors, TheInteractionBlockReadsEndWithTheBedsReadError) {
    Options options = inputOptions();
    options.pseudocontrolsPerTrio = PseudocontrolsPerTrio::Fifteen;
    options.snpNumber1 = 3;
    options.snpNumber2 = 1;
    PedigreeData data(options);
    data.numberOfSnps = 4;
    data.interactionSnp1 = 3;
    data.interactionSnp2 = 1;
    const std::string blocks = "aabbccdd";  // four blocks of two bytes
    for (const bool seekable : {true, false}) {
        {
            FailingBuffer whole(blocks, blocks.size() + 1, seekable);
            const auto read = readInteractionBlocks(whole, data, 2);
            EXPECT_EQ(std::string(read[0].begin(), read[0].end()), "aa");
            EXPECT_EQ(std::string(read[1].begin(), read[1].end()), "cc");
        }
        // A positioned read touches only the bytes of SNPs 1 and 3; a walk reads through to the end.
        for (const std::size_t failAt :
             seekable ? std::vector<std::size_t>{0, 1, 4, 5} : std::vector<std::size_t>{0, 3, 7}) {
            SCOPED_TRACE((seekable ? "positioned, failing after " : "walked, failing after ") + std::to_string(failAt));
            FailingBuffer buffer(blocks, failAt, seekable);
            EXPECT_EQ(errorOf([&] { readInteractionBlocks(buffer, data, 2); }),
                      "Error: something is up with reading the binary (.bed) SNP file!\n");
        }
    }
}
