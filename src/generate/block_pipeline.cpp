#include "generate/block_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Every worker takes the next chunk, reads its input under the read lock (so that chunks are read in
// order, one at a time), turns its blocks into output blocks and marks it done; the calling thread
// writes the done chunks in order and so frees their slots. Reading, generating and writing thus
// overlap, and at most `slots` chunks exist at a time. When no worker thread can be started at all,
// the calling thread does the work itself, chunk by chunk.

namespace trivexa {
namespace {
// Input or output bytes of one chunk, whichever is larger; at least one block.
constexpr std::size_t kChunkBytes = std::size_t(1) << 19;
// More workers than this would only wait for the writer.
constexpr std::uint64_t kMostWorkers = 1024;

struct Chunk {
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::size_t blocks = 0;
    bool done = false;
};
}  // namespace

std::uint64_t BlockPipeline::run(std::streambuf& in, std::ostream& out, std::uint64_t blocks) const {
    if (blocks == 0 || inputBlockSize == 0) return 0;
    const std::size_t blocksPerChunk =
        std::max<std::size_t>(1, kChunkBytes / std::max<std::size_t>(inputBlockSize, outputBlockSize));
    const std::uint64_t chunks = (blocks + blocksPerChunk - 1) / blocksPerChunk;
    const unsigned workers =
        unsigned(std::max<std::uint64_t>(1, std::min<std::uint64_t>({threads, chunks, kMostWorkers})));
    // A chunk for each worker, one being written and one done ahead of it.
    const std::uint64_t slots = std::min<std::uint64_t>(std::uint64_t(workers) + 2, chunks);

    std::vector<Chunk> ring(slots);
    std::mutex readMutex;  // held while a chunk's input is read
    std::mutex mutex;      // guards the fields below and every chunk's `done`
    std::condition_variable changed;
    std::uint64_t nextChunk = 0;       // the next chunk to read
    std::uint64_t lastChunk = chunks;  // one past the last chunk that holds blocks
    std::uint64_t written = 0;         // chunks written

    // Takes the next chunk, reads its input and makes its output blocks; false when none is left.
    const auto workOnce = [&](std::vector<unsigned char>& scratch) {
        Chunk* chunk;
        {
            std::lock_guard reading(readMutex);
            std::uint64_t index;
            {
                std::unique_lock lock(mutex);
                index = nextChunk;
                if (index >= lastChunk) return false;
                // The slot is free once the chunk that used it before has been written.
                changed.wait(lock, [&] { return index < written + slots; });
                ++nextChunk;
            }
            chunk = &ring[index % slots];
            const std::size_t wanted =
                std::size_t(std::min<std::uint64_t>(blocksPerChunk, blocks - index * blocksPerChunk));
            chunk->input.resize(wanted * inputBlockSize + inputSlack);
            chunk->output.resize(wanted * outputBlockSize);
            const std::streamsize got =
                in.sgetn(reinterpret_cast<char*>(chunk->input.data()), std::streamsize(wanted * inputBlockSize));
            chunk->blocks = std::size_t(std::max<std::streamsize>(got, 0)) / inputBlockSize;
            if (chunk->blocks < wanted) {
                // The input ended: this chunk's whole blocks are the last to be written.
                std::lock_guard lock(mutex);
                lastChunk = index + 1;
            }
        }
        for (std::size_t b = 0; b < chunk->blocks; ++b)
            transform(chunk->input.data() + b * inputBlockSize, chunk->output.data() + b * outputBlockSize,
                      scratch.data());
        {
            std::lock_guard lock(mutex);
            chunk->done = true;
        }
        changed.notify_all();
        return true;
    };
    const auto work = [&] {
        std::vector<unsigned char> scratch(scratchSize);
        while (workOnce(scratch)) {
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(workers);
    for (unsigned k = 0; k < workers; ++k) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // as many workers as the system allows
        }
    }
    // Without any worker the calling thread makes each chunk itself before writing it.
    std::vector<unsigned char> ownScratch(pool.empty() ? scratchSize : 0);

    std::uint64_t blocksWritten = 0;
    for (;;) {
        if (pool.empty()) workOnce(ownScratch);
        Chunk* chunk;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return written >= lastChunk || ring[written % slots].done; });
            if (written >= lastChunk) break;
            chunk = &ring[written % slots];
        }
        out.write(reinterpret_cast<const char*>(chunk->output.data()),
                  std::streamsize(chunk->blocks * outputBlockSize));
        blocksWritten += chunk->blocks;
        if (afterChunk) afterChunk(chunk->input.data(), chunk->blocks, blocksWritten);
        {
            std::lock_guard lock(mutex);
            chunk->done = false;
            ++written;
        }
        changed.notify_all();
    }
    for (std::thread& thread : pool) thread.join();
    return blocksWritten;
}

}  // namespace trivexa
