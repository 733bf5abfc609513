#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>

#include "core/option_record.h"

namespace trivexa {

// Turns the SNP blocks of an input into output blocks of a fixed size on worker threads. The blocks are
// independent: each worker takes the next chunk of whole blocks, reads its input and makes its output
// blocks, while the calling thread only writes the finished chunks, strictly in SNP order (an ordered
// work ring, core/ordered_work.h). An input that can be read at any position (a regular file) is read
// by every worker at its own chunk's place, all at once; a stream (a pipe) is read one worker at a time,
// in order. Reading, generating and writing overlap, and at most `slots` chunks exist at a time, so
// memory does not depend on the number of SNPs.
struct BlockPipeline {
    // The tool's chunk: input or output bytes of one chunk, whichever is larger (at least one block).
    static constexpr std::size_t kDefaultChunkBytes = std::size_t(1) << 19;

    std::size_t inputBlockSize = 0;
    std::size_t outputBlockSize = 0;
    // Bytes that the transform may read past the end of an input block (their contents do not
    // matter).
    std::size_t inputSlack = 0;
    // Worker threads; 0: none, the calling thread makes each chunk itself before writing it. At most
    // kMostThreads (core/option_record.h) are started.
    unsigned threads = 1;
    std::size_t chunkBytes = kDefaultChunkBytes;
    // Chunks that exist at a time; 0 gives the tool's number, one per worker and two more (one being
    // written and one done ahead of it).
    std::size_t slots = 0;
    // Writes the output block of one input block, block `index` of the input (from 0); `scratch` is the
    // worker's own memory of scratchSize bytes. Called on the worker threads, so it must only read
    // shared state.
    std::function<void(std::uint64_t index, const unsigned char* block, unsigned char* out, unsigned char* scratch)>
        transform;
    std::size_t scratchSize = 0;
    // Called on the calling thread after each chunk has been written, in SNP order, with the chunk's
    // input blocks and the number of blocks written so far.
    std::function<void(const unsigned char* blocks, std::size_t count, std::uint64_t written)> afterChunk;

    struct Result {
        // Blocks written: all of them; or, when the input ends early, every block before the first one
        // that is incomplete; or, after a failed write, the blocks of the chunks written before it.
        std::uint64_t blocksWritten = 0;
        // The output stream was in a failed state after a chunk was written; the run stopped there.
        bool writeFailed = false;
        // Reading a chunk failed (not the end of the input: a disk error); the run stopped before it.
        bool readFailed = false;
    };

    // Reads as pread does: up to `bytes` bytes at `offset` of the input into `buffer`; the count read,
    // fewer only at the end of the input, or -1 when the reading failed. Called on many threads at once.
    using ReadAt = std::function<std::ptrdiff_t(unsigned char* buffer, std::size_t bytes, std::uint64_t offset)>;
    // The reader of an open file descriptor, by pread, interrupted calls and short reads continued.
    static ReadAt fileReader(int fd);

    // The chunks that `blocks` blocks make.
    std::uint64_t chunksOf(std::uint64_t blocks) const {
        const std::uint64_t blocksPerChunk = blocksPerChunkOf();
        return (blocks + blocksPerChunk - 1) / blocksPerChunk;
    }
    std::size_t blocksPerChunkOf() const {
        const std::size_t largest = inputBlockSize > outputBlockSize ? inputBlockSize : outputBlockSize;
        return largest == 0 || chunkBytes <= largest ? 1 : chunkBytes / largest;
    }

    // Reads up to `blocks` blocks from `in`, in order, and writes their output blocks to `out`. An
    // exception thrown by the transform, by afterChunk or by an allocation on any thread stops the run
    // and is rethrown here, after every worker has ended; a failed read of `in` is a readFailed result.
    Result run(std::streambuf& in, std::ostream& out, std::uint64_t blocks) const;
    // The same with an input whose block k (from 0) stands at byte start + k x inputBlockSize, each
    // chunk read by the worker that makes it.
    Result run(const ReadAt& readAt, std::uint64_t start, std::ostream& out, std::uint64_t blocks) const;
};

}  // namespace trivexa
