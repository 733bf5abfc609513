#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <ios>

#include <unistd.h>

#include <gtest/gtest.h>

#include "generate/block_pipeline.h"
#include "support/ends_in_time.h"

// The block pipeline alone, driven with chunks of one block or a few, so that every ring slot is used
// many times over and an input ends anywhere in a chunk. Every run must end: a run that does not end
// within the time limit fails its case instead of hanging the suite.

using namespace trivexa;

namespace {

constexpr std::size_t kInputBlock = 5;
constexpr std::size_t kOutputBlock = 7;
constexpr std::size_t kSlack = 3;
constexpr auto kTimeLimit = std::chrono::seconds(20);
// The bytes before the first block of an input read by position, as a .bed's header.
constexpr std::size_t kStart = 3;

// The output block of one input block: every output byte depends on the whole block and on its place,
// built in the worker's scratch memory first (a scratch shared between workers would mix blocks).
void transformBlock(const unsigned char* block, unsigned char* out, unsigned char* scratch) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < kInputBlock + kSlack; ++i) sum += i < kInputBlock ? block[i] * (i + 1) : 0 * block[i];
    for (std::size_t j = 0; j < kOutputBlock; ++j)
        scratch[j] = static_cast<unsigned char>(sum + 31 * j + block[j % kInputBlock]);
    std::memcpy(out, scratch, kOutputBlock);
}

std::string inputBlocks(std::size_t blocks) {
    std::string input;
    for (std::size_t k = 0; k < blocks * kInputBlock; ++k) input += char((k * 131 + k / 7) & 0xFF);
    return input;
}

// What a one-thread walk over the whole blocks of `input` writes.
std::string expectedOutput(const std::string& input, std::size_t blocks) {
    std::string output;
    unsigned char out[kOutputBlock], scratch[kOutputBlock];
    for (std::size_t b = 0; b < blocks && (b + 1) * kInputBlock <= input.size(); ++b) {
        unsigned char block[kInputBlock + kSlack] = {};
        std::memcpy(block, input.data() + b * kInputBlock, kInputBlock);
        transformBlock(block, out, scratch);
        output.append(reinterpret_cast<const char*>(out), kOutputBlock);
    }
    return output;
}

// One pipeline run with everything it touches, kept alive by whoever holds it longest: the test, or
// the thread of a run that did not end in time. The input is a stream, or a file read by position.
struct PipelineRun {
    BlockPipeline pipeline;
    std::stringbuf input;
    std::streambuf* stream = &input;  // the stream read, unless a test gives another
    bool positional = false;          // read through readAt instead
    std::string file;                 // kStart header bytes, then the input
    BlockPipeline::ReadAt readAt;
    std::ostringstream written;
    std::unique_ptr<std::ostream> output;  // into `written` unless a test gives another
    std::uint64_t blocks = 0;
    BlockPipeline::Result result;
    std::exception_ptr error;
    std::atomic<std::uint64_t> transforms{0};
    std::atomic<std::uint64_t> misplaced{0};  // blocks given with another block's number
    // Per afterChunk call: the chunk's input as given, and the count of blocks written so far.
    std::string afterInput;
    std::vector<std::uint64_t> afterWritten;

    PipelineRun(const std::string& in, std::uint64_t blockCount, unsigned threads, std::size_t blocksPerChunk)
        : input(in), file(std::string(kStart, 'H') + in), output(std::make_unique<std::ostream>(written.rdbuf())),
          blocks(blockCount) {
        readAt = [this](unsigned char* buffer, std::size_t bytes, std::uint64_t offset) -> std::ptrdiff_t {
            if (offset >= file.size()) return 0;
            const std::size_t got = std::min<std::size_t>(bytes, file.size() - std::size_t(offset));
            std::memcpy(buffer, file.data() + offset, got);
            return std::ptrdiff_t(got);
        };
        pipeline.inputBlockSize = kInputBlock;
        pipeline.outputBlockSize = kOutputBlock;
        pipeline.inputSlack = kSlack;
        pipeline.threads = threads;
        pipeline.chunkBytes = blocksPerChunk * kOutputBlock;
        pipeline.scratchSize = kOutputBlock;
        pipeline.transform = [this, in](std::uint64_t index, const unsigned char* block, unsigned char* out,
                                        unsigned char* scratch) {
            ++transforms;
            // The block is the input's block `index`.
            if (std::memcmp(block, in.data() + index * kInputBlock, kInputBlock) != 0) ++misplaced;
            transformBlock(block, out, scratch);
        };
        pipeline.afterChunk = [this](const unsigned char* in, std::size_t count, std::uint64_t total) {
            afterInput.append(reinterpret_cast<const char*>(in), count * kInputBlock);
            afterWritten.push_back(total);
        };
    }
};

// Runs `run` within the time limit; a run that does not end is left behind holding its own state.
testing::AssertionResult endsInTime(const std::shared_ptr<PipelineRun>& run) {
    return ::endsInTime(
        [run] {
            try {
                run->result = run->positional ? run->pipeline.run(run->readAt, kStart, *run->output, run->blocks)
                                              : run->pipeline.run(*run->stream, *run->output, run->blocks);
            } catch (...) {
                run->error = std::current_exception();
            }
        },
        kTimeLimit);
}

struct OrderCase {
    unsigned threads;
    std::size_t blocksPerChunk;
    std::size_t slots;   // 0: the tool's number
    bool cut;            // the input ends inside a block of a middle chunk
    bool laggingWriter;  // the writer sleeps after every chunk; otherwise some workers are slow
    bool positional;     // each worker reads its chunk by position; otherwise a stream, in order
};

std::string caseName(const OrderCase& c) {
    return "threads" + std::to_string(c.threads) + "_chunk" + std::to_string(c.blocksPerChunk) +
           (c.slots ? "_slots" + std::to_string(c.slots) : "") + (c.cut ? "_cut" : "_whole") +
           (c.laggingWriter ? "_laggingWriter" : "_fastWriter") + (c.positional ? "_byPosition" : "_stream");
}

void PrintTo(const OrderCase& c, std::ostream* out) { *out << caseName(c); }

std::vector<OrderCase> orderCases() {
    std::vector<OrderCase> cases;
    for (const unsigned threads : {0u, 1u, 2u, 3u, 8u, 33u})
        for (const std::size_t blocksPerChunk : {std::size_t(1), std::size_t(3)})
            for (const bool cut : {false, true})
                for (const bool lagging : {false, true})
                    for (const bool positional : {false, true})
                        cases.push_back({threads, blocksPerChunk, 0, cut, lagging, positional});
    // Fewer slots than workers: every chunk waits for the one before it to be written.
    for (const unsigned threads : {2u, 8u})
        for (const std::size_t slots : {std::size_t(1), std::size_t(2)})
            for (const bool positional : {false, true}) cases.push_back({threads, 1, slots, true, false, positional});
    return cases;
}

class BlockPipelineOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(BlockPipelineOrder, WritesTheOneThreadOutputInOrderAndEnds) {
    const OrderCase& c = GetParam();
    const std::uint64_t blocks = 61;
    std::string input = inputBlocks(blocks);
    // Cut two bytes into block 29: in a middle chunk, and inside a chunk of three blocks.
    if (c.cut) input.resize(29 * kInputBlock + 2);
    const std::uint64_t whole = input.size() / kInputBlock;

    auto run = std::make_shared<PipelineRun>(input, blocks, c.threads, c.blocksPerChunk);
    run->pipeline.slots = c.slots;
    run->positional = c.positional;
    const auto transform = run->pipeline.transform;
    if (c.laggingWriter) {
        const auto after = run->pipeline.afterChunk;
        run->pipeline.afterChunk = [after](const unsigned char* in, std::size_t count, std::uint64_t total) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            after(in, count, total);
        };
    } else {
        // Now and then a slow block, so that later chunks are done before earlier ones.
        run->pipeline.transform = [transform](std::uint64_t index, const unsigned char* block, unsigned char* out,
                                              unsigned char* scratch) {
            if (block[0] % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
            transform(index, block, out, scratch);
        };
    }

    ASSERT_TRUE(endsInTime(run));
    ASSERT_FALSE(run->error);
    EXPECT_EQ(run->result.blocksWritten, whole);
    EXPECT_FALSE(run->result.writeFailed);
    EXPECT_FALSE(run->result.readFailed);
    EXPECT_TRUE(run->written.str() == expectedOutput(input, blocks)) << "output differs";
    EXPECT_EQ(run->misplaced, 0u);

    // The one-thread pipeline writes the same.
    auto one = std::make_shared<PipelineRun>(input, blocks, 1, c.blocksPerChunk);
    ASSERT_TRUE(endsInTime(one));
    EXPECT_TRUE(run->written.str() == one->written.str());

    // afterChunk sees the chunks' input blocks in order, with running totals that end at the total (a
    // last chunk cut before its first whole block adds none).
    EXPECT_TRUE(run->afterInput == input.substr(0, whole * kInputBlock));
    ASSERT_FALSE(run->afterWritten.empty());
    for (std::size_t k = 0; k + 1 < run->afterWritten.size(); ++k) {
        EXPECT_LE(run->afterWritten[k], run->afterWritten[k + 1]);
        EXPECT_LE(run->afterWritten[k + 1] - run->afterWritten[k], c.blocksPerChunk);
    }
    EXPECT_EQ(run->afterWritten.back(), whole);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockPipelineOrder, testing::ValuesIn(orderCases()),
                         [](const testing::TestParamInfo<OrderCase>& info) { return caseName(info.param); });

TEST(BlockPipeline, NothingToDo) {
    for (const std::uint64_t blocks : {0, 4}) {
        auto run = std::make_shared<PipelineRun>(blocks ? "" : inputBlocks(3), blocks, 3, 1);
        ASSERT_TRUE(endsInTime(run));
        EXPECT_EQ(run->result.blocksWritten, 0u);
        EXPECT_EQ(run->written.str(), "");
        EXPECT_EQ(run->transforms, 0u);
    }
}

// An output that takes `room` bytes and then fails, as a full disk does.
class FullDisk : public std::streambuf {
public:
    explicit FullDisk(std::size_t room) : room_(room) {}
    std::string content;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::size_t taken = std::min<std::size_t>(std::size_t(n), room_ - content.size());
        content.append(s, taken);
        return std::streamsize(taken);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()) || content.size() == room_) return traits_type::eof();
        content += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t room_;
};

TEST(BlockPipelineFailure, AFailedWriteStopsTheRunAtThatChunk) {
    const std::uint64_t blocks = 2000;
    for (const unsigned threads : {1u, 2u, 8u, 33u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        auto run = std::make_shared<PipelineRun>(inputBlocks(blocks), blocks, threads, 1);
        // Room for two blocks and part of the third.
        auto disk = std::make_shared<FullDisk>(2 * kOutputBlock + 3);
        run->output = std::make_unique<std::ostream>(disk.get());
        ASSERT_TRUE(endsInTime(run));
        ASSERT_FALSE(run->error);
        EXPECT_TRUE(run->result.writeFailed);
        EXPECT_EQ(run->result.blocksWritten, 2u);
        EXPECT_EQ(run->afterWritten, (std::vector<std::uint64_t>{1, 2}));  // not after the failed chunk
        EXPECT_TRUE(disk->content == expectedOutput(inputBlocks(3), 3).substr(0, disk->content.size()));
        // No chunk is taken once the write has failed: at most the ring's chunks beyond the written.
        EXPECT_LE(run->transforms, 2u + threads + 2u);
    }
}

// A stream whose reads fail once they would pass byte `good`, as a file buffer's do after a disk error:
// it throws the exception that the file buffer throws.
class FailingStream : public std::streambuf {
public:
    FailingStream(std::string content, std::size_t good) : content_(std::move(content)), good_(good) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        if (at_ + std::size_t(n) > good_) throw std::ios_base::failure("error reading the file");
        const std::size_t got = std::min<std::size_t>(std::size_t(n), content_.size() - at_);
        std::memcpy(s, content_.data() + at_, got);
        at_ += got;
        return std::streamsize(got);
    }

private:
    std::string content_;
    std::size_t good_;
    std::size_t at_ = 0;
};

TEST(BlockPipelineFailure, AFailedReadStopsTheRunBeforeItsChunk) {
    const std::uint64_t blocks = 200;
    // The reads fail from two bytes into block 40, which is in the chunk of blocks 39 to 41.
    const std::size_t good = 40 * kInputBlock + 2;
    const std::uint64_t before = 39;
    for (const bool positional : {false, true})
        for (const unsigned threads : {0u, 1u, 2u, 8u, 33u}) {
            SCOPED_TRACE(std::string(positional ? "by position" : "stream") + ", threads " + std::to_string(threads));
            auto run = std::make_shared<PipelineRun>(inputBlocks(blocks), blocks, threads, 3);
            auto failing = std::make_shared<FailingStream>(inputBlocks(blocks), good);
            run->stream = failing.get();
            run->positional = positional;
            const auto readAt = run->readAt;
            run->readAt = [readAt](unsigned char* buffer, std::size_t bytes, std::uint64_t offset) -> std::ptrdiff_t {
                if (offset + bytes > kStart + good) return -1;
                return readAt(buffer, bytes, offset);
            };
            ASSERT_TRUE(endsInTime(run));
            ASSERT_FALSE(run->error);
            EXPECT_TRUE(run->result.readFailed);
            EXPECT_FALSE(run->result.writeFailed);
            EXPECT_EQ(run->result.blocksWritten, before);
            EXPECT_TRUE(run->written.str() == expectedOutput(inputBlocks(before), before)) << "output differs";
            ASSERT_FALSE(run->afterWritten.empty());
            EXPECT_EQ(run->afterWritten.back(), before);
            // No chunk is taken once its chunk has failed: at most the ring's chunks beyond it.
            EXPECT_LE(run->transforms, 3 * (before / 3 + threads + 2));
        }
}

TEST(BlockPipeline, FileReaderReadsAtEachPlaceToTheEndOfTheFile) {
    char name[] = "/tmp/block_pipeline_test.XXXXXX";
    const int fd = ::mkstemp(name);
    ASSERT_GE(fd, 0);
    ::unlink(name);
    const std::string content = inputBlocks(40);
    ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    const BlockPipeline::ReadAt readAt = BlockPipeline::fileReader(fd);
    std::vector<unsigned char> buffer(100);
    ASSERT_EQ(readAt(buffer.data(), 30, 17), 30);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 30), content.substr(17, 30));
    EXPECT_EQ(readAt(buffer.data(), 100, content.size() - 20), 20);  // short at the end
    EXPECT_EQ(readAt(buffer.data(), 10, content.size()), 0);
    ::close(fd);
    // A failed read: the descriptor is closed.
    EXPECT_EQ(readAt(buffer.data(), 10, 0), -1);
}

TEST(BlockPipelineFailure, AnExceptionOnAnyThreadIsRethrownAfterTheWorkersEnd) {
    const std::uint64_t blocks = 2000;
    enum class Where { Transform, WorkerBuffer, AfterChunk };
    const struct {
        const char* name;
        Where where;
    } rows[] = {
        {"transform", Where::Transform}, {"worker buffer", Where::WorkerBuffer}, {"afterChunk", Where::AfterChunk}};
    for (const auto& row : rows)
        for (const unsigned threads : {1u, 2u, 8u, 33u}) {
            SCOPED_TRACE(std::string(row.name) + ", threads " + std::to_string(threads));
            auto run = std::make_shared<PipelineRun>(inputBlocks(blocks), blocks, threads, 1);
            const auto transform = run->pipeline.transform;
            const auto after = run->pipeline.afterChunk;
            switch (row.where) {
            case Where::Transform:
                // The 40th block throws, as an allocation inside the transform would. It is chosen by its
                // index: the count of transforms made can pass 39 between two threads' looks at it.
                run->pipeline.transform = [transform](std::uint64_t index, const unsigned char* block,
                                                      unsigned char* out, unsigned char* scratch) {
                    if (index == 39) throw std::bad_alloc();
                    transform(index, block, out, scratch);
                };
                break;
            case Where::WorkerBuffer:
                // Scratch memory that no vector can hold: each worker fails as it starts.
                run->pipeline.scratchSize = SIZE_MAX;
                break;
            case Where::AfterChunk:
                run->pipeline.afterChunk = [after](const unsigned char* in, std::size_t count, std::uint64_t total) {
                    if (total == 40) throw std::bad_alloc();
                    after(in, count, total);
                };
                break;
            }
            ASSERT_TRUE(endsInTime(run));
            ASSERT_TRUE(run->error);
            if (row.where == Where::WorkerBuffer) EXPECT_THROW(std::rethrow_exception(run->error), std::length_error);
            else EXPECT_THROW(std::rethrow_exception(run->error), std::bad_alloc);
            EXPECT_LE(run->transforms, 39u + threads + 2u);
            EXPECT_LE(run->afterWritten.size(), 40u);
        }
}

}  // namespace
