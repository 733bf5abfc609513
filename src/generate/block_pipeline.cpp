#include "generate/block_pipeline.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ios>
#include <vector>

#include "core/ordered_work.h"

// The chunks are the items of an ordered work ring (core/ordered_work.h). A stream's chunk is read as
// it is taken, in order and one chunk at a time; a chunk of an input read by position is read by the
// worker that took it, outside the take lock, so the workers read at once. Its blocks are then turned
// into output blocks on that worker, and the calling thread writes the chunks in order, which frees
// their slots. A chunk that the input ends in, or whose reading failed, is the last one written.

namespace trivexa {
namespace {
// More workers than this would only wait for the writer.
constexpr std::uint64_t kMostWorkers = kMostThreads;

struct Chunk {
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::uint64_t first = 0;  // the input's number of the chunk's first block
    std::size_t wanted = 0;   // the blocks that the chunk should hold
    std::size_t blocks = 0;   // the whole blocks read
    bool readFailed = false;
};

class PipelineRun {
public:
    PipelineRun(const BlockPipeline& pipeline, std::ostream& out, std::uint64_t blocks, std::size_t slots)
        : p_(pipeline), out_(out), blocks_(blocks), blocksPerChunk_(pipeline.blocksPerChunkOf()), ring_(slots) {}

    // The input read in order from a stream, or at each chunk's place.
    void readFrom(std::streambuf& in) { stream_ = &in; }
    void readFrom(const BlockPipeline::ReadAt& readAt, std::uint64_t start) {
        readAt_ = &readAt;
        start_ = start;
    }

    // Takes chunk `index` into its slot, reading a stream's input; false when a stream ends or fails in
    // it, which makes it the last chunk.
    bool take(std::uint64_t index, std::size_t slot) {
        Chunk& chunk = ring_[slot];
        chunk.wanted = std::size_t(std::min<std::uint64_t>(blocksPerChunk_, blocks_ - index * blocksPerChunk_));
        chunk.first = index * blocksPerChunk_;
        chunk.blocks = 0;
        chunk.readFailed = false;
        chunk.input.resize(chunk.wanted * p_.inputBlockSize + p_.inputSlack);
        chunk.output.resize(chunk.wanted * p_.outputBlockSize);
        if (stream_ == nullptr) return true;
        std::streamsize got = 0;
        try {
            got = stream_->sgetn(reinterpret_cast<char*>(chunk.input.data()),
                                 std::streamsize(chunk.wanted * p_.inputBlockSize));
        } catch (const std::ios_base::failure&) {
            // A file buffer reports a failed read by this exception; the blocks it read are lost.
            chunk.readFailed = true;
            return false;
        }
        chunk.blocks = std::size_t(std::max<std::streamsize>(got, 0)) / p_.inputBlockSize;
        return chunk.blocks == chunk.wanted;
    }

    // A worker's maker: reads the chunk's input when it is read by position, then makes the chunk's
    // output blocks in the worker's own scratch memory.
    OrderedWork::Make newMaker() {
        return [this, scratch = std::vector<unsigned char>(p_.scratchSize)](std::uint64_t, std::size_t slot) mutable {
            Chunk& chunk = ring_[slot];
            if (readAt_ != nullptr) {
                const std::ptrdiff_t got = (*readAt_)(chunk.input.data(), chunk.wanted * p_.inputBlockSize,
                                                      start_ + chunk.first * p_.inputBlockSize);
                chunk.readFailed = got < 0;
                chunk.blocks = chunk.readFailed ? 0 : std::size_t(got) / p_.inputBlockSize;
            }
            for (std::size_t b = 0; b < chunk.blocks; ++b)
                p_.transform(chunk.first + b, chunk.input.data() + b * p_.inputBlockSize,
                             chunk.output.data() + b * p_.outputBlockSize, scratch.data());
        };
    }

    // Writes the made chunk of a slot, on the calling thread; false when the write failed or the chunk
    // is the last (the input ended or failed in it).
    bool write(std::size_t slot) {
        const Chunk& chunk = ring_[slot];
        out_.write(reinterpret_cast<const char*>(chunk.output.data()),
                   std::streamsize(chunk.blocks * p_.outputBlockSize));
        if (!out_) {
            result.writeFailed = true;
            return false;
        }
        result.blocksWritten += chunk.blocks;
        if (chunk.readFailed) {
            result.readFailed = true;
            return false;
        }
        if (p_.afterChunk) p_.afterChunk(chunk.input.data(), chunk.blocks, result.blocksWritten);
        return chunk.blocks == chunk.wanted;
    }

    BlockPipeline::Result result;  // the calling thread's alone

private:
    const BlockPipeline& p_;
    std::ostream& out_;
    const std::uint64_t blocks_;
    const std::size_t blocksPerChunk_;
    std::streambuf* stream_ = nullptr;
    const BlockPipeline::ReadAt* readAt_ = nullptr;
    std::uint64_t start_ = 0;
    std::vector<Chunk> ring_;
};

// Runs the chunks of `blocks` blocks through the ring, the input given by `setInput`.
template <class SetInput>
BlockPipeline::Result runChunks(const BlockPipeline& pipeline, std::ostream& out, std::uint64_t blocks,
                                SetInput setInput) {
    if (blocks == 0 || pipeline.inputBlockSize == 0) return {};
    const std::uint64_t chunks = pipeline.chunksOf(blocks);
    OrderedWork work;
    work.items = chunks;
    work.workers = unsigned(std::min<std::uint64_t>({pipeline.threads, chunks, kMostWorkers}));
    // One chunk per worker and two more: one being written and one done ahead of it.
    work.slots = std::size_t(
        std::min<std::uint64_t>(pipeline.slots != 0 ? pipeline.slots : std::uint64_t(work.workers) + 2, chunks));
    PipelineRun pipelineRun(pipeline, out, blocks, work.slots);
    setInput(pipelineRun);
    work.take = [&](std::uint64_t index, std::size_t slot) { return pipelineRun.take(index, slot); };
    work.newMaker = [&] { return pipelineRun.newMaker(); };
    work.consume = [&](std::uint64_t, std::size_t slot) { return pipelineRun.write(slot); };
    work.run();
    return pipelineRun.result;
}
}  // namespace

BlockPipeline::Result BlockPipeline::run(std::streambuf& in, std::ostream& out, std::uint64_t blocks) const {
    return runChunks(*this, out, blocks, [&](PipelineRun& run) { run.readFrom(in); });
}

BlockPipeline::Result BlockPipeline::run(const ReadAt& readAt, std::uint64_t start, std::ostream& out,
                                         std::uint64_t blocks) const {
    return runChunks(*this, out, blocks, [&](PipelineRun& run) { run.readFrom(readAt, start); });
}

BlockPipeline::ReadAt BlockPipeline::fileReader(int fd) {
    return [fd](unsigned char* buffer, std::size_t bytes, std::uint64_t offset) -> std::ptrdiff_t {
        std::size_t done = 0;
        while (done < bytes) {
            const ssize_t got = ::pread(fd, buffer + done, bytes - done, off_t(offset + done));
            if (got == 0) break;
            if (got < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            done += std::size_t(got);
        }
        return std::ptrdiff_t(done);
    };
}

}  // namespace trivexa
