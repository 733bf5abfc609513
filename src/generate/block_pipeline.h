#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <streambuf>

namespace trivexa {

// Turns the SNP blocks of an input stream into output blocks of a fixed size on worker threads. The
// blocks are independent: each worker takes the next chunk of whole blocks, reads its input (one
// worker at a time, so the input is read in order) and makes its output blocks, while the calling
// thread writes the finished chunks strictly in SNP order. Reading, generating and writing overlap, and
// at most one chunk per worker and two more exist at a time, so memory does not depend on the number
// of SNPs.
struct BlockPipeline {
    std::size_t inputBlockSize = 0;
    std::size_t outputBlockSize = 0;
    // Bytes that the transform may read past the end of an input block (their contents do not
    // matter).
    std::size_t inputSlack = 0;
    unsigned threads = 1;
    // Writes the output block of one input block; `scratch` is the worker's own memory of scratchSize
    // bytes. Called on the worker threads, so it must only read shared state.
    std::function<void(const unsigned char* block, unsigned char* out, unsigned char* scratch)> transform;
    std::size_t scratchSize = 0;
    // Called on the calling thread after each chunk has been written, in SNP order, with the chunk's
    // input blocks and the number of blocks written so far.
    std::function<void(const unsigned char* blocks, std::size_t count, std::uint64_t written)> afterChunk;

    // Reads up to `blocks` blocks from `in` and writes their output blocks to `out`. Returns the number
    // of blocks written: all of them, or, when the input ends early, every block before the first one
    // that is incomplete.
    std::uint64_t run(std::streambuf& in, std::ostream& out, std::uint64_t blocks) const;
};

}  // namespace trivexa
