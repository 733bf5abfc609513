#include "generate/block_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// Every worker takes the next chunk once its slot in the ring is free, reads its input under the read
// lock (so that chunks are read in order, one at a time), turns its blocks into output blocks and
// marks it done; the calling thread writes the done chunks in order and so frees their slots. When no
// worker thread can be started at all, the calling thread does the work itself, chunk by chunk.
//
// A failed write or an exception on any thread stops the run: no worker takes another chunk, every
// wait ends, the workers are joined, and then the exception is rethrown or the failure returned.

namespace trivexa {
namespace {
// More workers than this would only wait for the writer.
constexpr std::uint64_t kMostWorkers = 1024;

struct Chunk {
    std::vector<unsigned char> input;
    std::vector<unsigned char> output;
    std::uint64_t first = 0;  // the input's number of the chunk's first block
    std::size_t blocks = 0;
    bool done = false;
};

class PipelineRun {
public:
    PipelineRun(const BlockPipeline& pipeline, std::streambuf& in, std::ostream& out, std::uint64_t blocks)
        : p_(pipeline), in_(in), out_(out), blocks_(blocks),
          blocksPerChunk_(pipeline.blocksPerChunkOf()), chunks_(pipeline.chunksOf(blocks)),
          workers_(unsigned(std::min<std::uint64_t>({pipeline.threads, chunks_, kMostWorkers}))),
          slots_(std::min<std::uint64_t>(pipeline.slots != 0 ? pipeline.slots : std::uint64_t(workers_) + 2, chunks_)),
          ring_(slots_), lastChunk_(chunks_) {}

    BlockPipeline::Result run() {
        std::vector<std::thread> pool;
        try {
            pool.reserve(workers_);
            for (unsigned k = 0; k < workers_; ++k) {
                try {
                    pool.emplace_back([this] { workerLoop(); });
                } catch (const std::system_error&) {
                    break;  // as many workers as the system allows
                }
            }
            writeInOrder(pool.empty());
        } catch (...) {
            stop(std::current_exception());
        }
        for (std::thread& thread : pool) thread.join();
        if (failure_) std::rethrow_exception(failure_);
        return result_;
    }

private:
    // The worker loop: chunk after chunk until none is left or the run stops.
    void workerLoop() {
        try {
            std::vector<unsigned char> scratch(p_.scratchSize);
            while (workOnce(scratch)) {
            }
        } catch (...) {
            stop(std::current_exception());
        }
    }

    // Takes the next chunk and makes its output blocks; false when none is left or the run stopped.
    bool workOnce(std::vector<unsigned char>& scratch) {
        Chunk* chunk = takeChunk();
        if (!chunk) return false;
        for (std::size_t b = 0; b < chunk->blocks; ++b)
            p_.transform(chunk->first + b, chunk->input.data() + b * p_.inputBlockSize,
                         chunk->output.data() + b * p_.outputBlockSize, scratch.data());
        {
            std::lock_guard lock(mutex_);
            chunk->done = true;
        }
        changed_.notify_all();
        return true;
    }

    // The next chunk, once its slot is free, with its input read; null when none is left or the run
    // stopped.
    Chunk* takeChunk() {
        std::lock_guard reading(readMutex_);
        std::uint64_t index;
        {
            std::unique_lock lock(mutex_);
            index = nextChunk_;
            if (stopped_ || index >= lastChunk_) return nullptr;
            // The slot is free once the chunk that used it before has been written.
            changed_.wait(lock, [&] { return stopped_ || index < written_ + slots_; });
            if (stopped_) return nullptr;
            ++nextChunk_;
        }
        Chunk& chunk = ring_[index % slots_];
        readInput(chunk, index);
        return &chunk;
    }

    // Reads the input of chunk `index`. Where the input ends early, this chunk's whole blocks are the
    // last to be written.
    void readInput(Chunk& chunk, std::uint64_t index) {
        const std::size_t wanted =
            std::size_t(std::min<std::uint64_t>(blocksPerChunk_, blocks_ - index * blocksPerChunk_));
        chunk.first = index * blocksPerChunk_;
        chunk.input.resize(wanted * p_.inputBlockSize + p_.inputSlack);
        chunk.output.resize(wanted * p_.outputBlockSize);
        const std::streamsize got =
            in_.sgetn(reinterpret_cast<char*>(chunk.input.data()), std::streamsize(wanted * p_.inputBlockSize));
        chunk.blocks = std::size_t(std::max<std::streamsize>(got, 0)) / p_.inputBlockSize;
        if (chunk.blocks < wanted) {
            std::lock_guard lock(mutex_);
            lastChunk_ = index + 1;
        }
    }

    // The ordered writer, on the calling thread: the done chunks in SNP order, each slot freed after
    // its chunk is written. `alone`: no worker runs, so each chunk is made here first.
    void writeInOrder(bool alone) {
        std::vector<unsigned char> ownScratch(alone ? p_.scratchSize : 0);
        for (;;) {
            if (alone) workOnce(ownScratch);
            Chunk* chunk = nextDone();
            if (!chunk) return;
            out_.write(reinterpret_cast<const char*>(chunk->output.data()),
                       std::streamsize(chunk->blocks * p_.outputBlockSize));
            if (!out_) {
                result_.writeFailed = true;
                stop(nullptr);
                return;
            }
            result_.blocksWritten += chunk->blocks;
            if (p_.afterChunk) p_.afterChunk(chunk->input.data(), chunk->blocks, result_.blocksWritten);
            {
                std::lock_guard lock(mutex_);
                chunk->done = false;
                ++written_;
            }
            changed_.notify_all();
        }
    }

    // The next chunk in SNP order once it is done; null after the last chunk or when the run stopped.
    Chunk* nextDone() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || written_ >= lastChunk_ || ring_[written_ % slots_].done; });
        if (stopped_ || written_ >= lastChunk_) return nullptr;
        return &ring_[written_ % slots_];
    }

    // Stops the run, keeping the first exception, and wakes every wait.
    void stop(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (error && !failure_) failure_ = error;
            stopped_ = true;
        }
        changed_.notify_all();
    }

    const BlockPipeline& p_;
    std::streambuf& in_;
    std::ostream& out_;
    const std::uint64_t blocks_;
    const std::size_t blocksPerChunk_;
    const std::uint64_t chunks_;
    const unsigned workers_;
    const std::uint64_t slots_;
    std::vector<Chunk> ring_;

    std::mutex readMutex_;  // held while a chunk's input is read
    std::mutex mutex_;      // guards the fields below and every chunk's `done`
    std::condition_variable changed_;
    std::uint64_t nextChunk_ = 0;  // the next chunk to read
    std::uint64_t lastChunk_;      // one past the last chunk that holds blocks
    std::uint64_t written_ = 0;    // chunks written
    bool stopped_ = false;
    std::exception_ptr failure_;

    BlockPipeline::Result result_;  // the calling thread's alone
};
}  // namespace

BlockPipeline::Result BlockPipeline::run(std::streambuf& in, std::ostream& out, std::uint64_t blocks) const {
    if (blocks == 0 || inputBlockSize == 0) return {};
    PipelineRun pipelineRun(*this, in, out, blocks);
    return pipelineRun.run();
}

}  // namespace trivexa
