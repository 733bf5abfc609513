#include "generate/block_pipeline.h"

#include <algorithm>
#include <vector>

#include "core/ordered_work.h"

// The chunks are the items of an ordered work ring (core/ordered_work.h): a chunk's input is read as it
// is taken, in order and one chunk at a time; its blocks are turned into output blocks on the worker
// that took it; the calling thread writes the chunks in order, which frees their slots.

namespace trivexa {
namespace {
// More workers than this would only wait for the writer.
constexpr std::uint64_t kMostWorkers = kMostThreads;

struct Chunk {
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::uint64_t first = 0;  // the input's number of the chunk's first block
    std::size_t blocks = 0;
};

class PipelineRun {
public:
    PipelineRun(const BlockPipeline& pipeline, std::streambuf& in, std::ostream& out, std::uint64_t blocks,
                std::size_t slots)
        : p_(pipeline), in_(in), out_(out), blocks_(blocks), blocksPerChunk_(pipeline.blocksPerChunkOf()),
          ring_(slots) {}

    // Reads the input of chunk `index` into its slot; false when the input ends in it, which makes its
    // whole blocks the last to be written.
    bool read(std::uint64_t index, std::size_t slot) {
        Chunk& chunk = ring_[slot];
        const std::size_t wanted =
            std::size_t(std::min<std::uint64_t>(blocksPerChunk_, blocks_ - index * blocksPerChunk_));
        chunk.first = index * blocksPerChunk_;
        chunk.input.resize(wanted * p_.inputBlockSize + p_.inputSlack);
        chunk.output.resize(wanted * p_.outputBlockSize);
        const std::streamsize got =
            in_.sgetn(reinterpret_cast<char*>(chunk.input.data()), std::streamsize(wanted * p_.inputBlockSize));
        chunk.blocks = std::size_t(std::max<std::streamsize>(got, 0)) / p_.inputBlockSize;
        return chunk.blocks == wanted;
    }

    // A worker's maker: the chunk's output blocks, made in the worker's own scratch memory.
    OrderedWork::Make newMaker() {
        return [this, scratch = std::vector<unsigned char>(p_.scratchSize)](std::uint64_t, std::size_t slot) mutable {
            Chunk& chunk = ring_[slot];
            for (std::size_t b = 0; b < chunk.blocks; ++b)
                p_.transform(chunk.first + b, chunk.input.data() + b * p_.inputBlockSize,
                             chunk.output.data() + b * p_.outputBlockSize, scratch.data());
        };
    }

    // Writes the made chunk of a slot, on the calling thread; false when the write failed.
    bool write(std::size_t slot) {
        const Chunk& chunk = ring_[slot];
        out_.write(reinterpret_cast<const char*>(chunk.output.data()),
                   std::streamsize(chunk.blocks * p_.outputBlockSize));
        if (!out_) {
            result.writeFailed = true;
            return false;
        }
        result.blocksWritten += chunk.blocks;
        if (p_.afterChunk) p_.afterChunk(chunk.input.data(), chunk.blocks, result.blocksWritten);
        return true;
    }

    BlockPipeline::Result result;  // the calling thread's alone

private:
    const BlockPipeline& p_;
    std::streambuf& in_;
    std::ostream& out_;
    const std::uint64_t blocks_;
    const std::size_t blocksPerChunk_;
    std::vector<Chunk> ring_;
};
}  // namespace

BlockPipeline::Result BlockPipeline::run(std::streambuf& in, std::ostream& out, std::uint64_t blocks) const {
    if (blocks == 0 || inputBlockSize == 0) return {};
    const std::uint64_t chunks = chunksOf(blocks);
    OrderedWork work;
    work.items = chunks;
    work.workers = unsigned(std::min<std::uint64_t>({threads, chunks, kMostWorkers}));
    // One chunk per worker and two more: one being written and one done ahead of it.
    work.slots = std::size_t(std::min<std::uint64_t>(slots != 0 ? slots : std::uint64_t(work.workers) + 2, chunks));
    PipelineRun pipelineRun(*this, in, out, blocks, work.slots);
    work.take = [&](std::uint64_t index, std::size_t slot) { return pipelineRun.read(index, slot); };
    work.newMaker = [&] { return pipelineRun.newMaker(); };
    work.consume = [&](std::uint64_t, std::size_t slot) { return pipelineRun.write(slot); };
    work.run();
    return pipelineRun.result;
}

}  // namespace trivexa
