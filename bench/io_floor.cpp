// The I/O floor of a run: reads an input .bed and writes a file of an output .bed's size at once, as
// the tool's pipeline does at its best, with none of its work:
//
//   io_floor IN OUT IN_BLOCK OUT_BLOCK BLOCKS [READERS [direct]]
//
// READERS threads (default 4) read the input's blocks after its 3-byte header by pread, in the pieces
// of the tool's chunks (512 KiB of input or output, whichever is larger, in whole blocks), while the
// calling thread writes OUT: the 3 header bytes and then the chunks' output pieces, so that every write
// after the first stands 3 bytes past a piece boundary, as the tool's do. OUT's space is reserved first
// (fallocate, keeping its size), as the tool reserves its temporary .bed. The reading and the writing
// wait for nothing of each other, so the run takes what the slower of the two takes: a lower bound of
// the tool's run. With direct, OUT is written past the page cache (O_DIRECT) in aligned pieces of the
// same size instead, the last one padded and the file then cut to its size: the measure of whether
// such writing would pay off.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 6 || argc > 8 || (argc == 8 && std::string(argv[7]) != "direct")) {
        std::fprintf(stderr, "usage: io_floor IN OUT IN_BLOCK OUT_BLOCK BLOCKS [READERS [direct]]\n");
        return 1;
    }
    const bool direct = argc == 8;
    const std::uint64_t inBlock = std::strtoull(argv[3], nullptr, 10);
    const std::uint64_t outBlock = std::strtoull(argv[4], nullptr, 10);
    const std::uint64_t blocks = std::strtoull(argv[5], nullptr, 10);
    const unsigned readers = argc == 7 ? unsigned(std::strtoul(argv[6], nullptr, 10)) : 4;
    if (inBlock == 0 || outBlock == 0 || readers == 0) return 1;
    const std::uint64_t largest = std::max(inBlock, outBlock);
    const std::uint64_t perChunk = std::max<std::uint64_t>(1, (std::uint64_t(1) << 19) / largest);
    const std::uint64_t chunks = (blocks + perChunk - 1) / perChunk;

    const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | (direct ? O_DIRECT : 0), 0644);
    if (in < 0 || out < 0) {
        std::perror("io_floor");
        return 1;
    }
    const std::uint64_t outBytes = 3 + blocks * outBlock;
    ::fallocate(out, FALLOC_FL_KEEP_SIZE, 0, off_t(outBytes));

    std::atomic<std::uint64_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> pool;
    for (unsigned r = 0; r < readers; ++r)
        pool.emplace_back([&] {
            std::vector<unsigned char> buffer(perChunk * inBlock);
            for (std::uint64_t chunk; (chunk = next++) < chunks;) {
                const std::uint64_t first = chunk * perChunk;
                const std::size_t bytes = std::size_t(std::min(perChunk, blocks - first) * inBlock);
                if (::pread(in, buffer.data(), bytes, off_t(3 + first * inBlock)) != ssize_t(bytes)) failed = true;
            }
        });

    bool writeFailed = false;
    if (direct) {
        constexpr std::size_t kAlign = 4096;
        const std::size_t pieceBytes = (perChunk * outBlock + kAlign - 1) / kAlign * kAlign;
        void* memory = nullptr;
        if (::posix_memalign(&memory, kAlign, pieceBytes) != 0) return 1;
        std::fill_n(static_cast<unsigned char*>(memory), pieceBytes, 0);
        for (std::uint64_t at = 0; at < outBytes && !writeFailed; at += pieceBytes) {
            const std::size_t bytes = std::size_t(std::min<std::uint64_t>(pieceBytes, (outBytes - at + kAlign - 1) / kAlign * kAlign));
            writeFailed = ::write(out, memory, bytes) != ssize_t(bytes);
        }
        if (::ftruncate(out, off_t(outBytes)) != 0) writeFailed = true;
        std::free(memory);
    } else {
        // The writes of an output stream: its 3 buffered header bytes go out with the first piece.
        std::vector<unsigned char> piece(3 + perChunk * outBlock, 0);
        for (std::uint64_t chunk = 0; chunk < chunks && !writeFailed; ++chunk) {
            const std::uint64_t first = chunk * perChunk;
            const std::size_t bytes = std::size_t(std::min(perChunk, blocks - first) * outBlock) + (chunk == 0 ? 3 : 0);
            writeFailed = ::write(out, piece.data(), bytes) != ssize_t(bytes);
        }
    }
    for (std::thread& thread : pool) thread.join();
    if (::close(out) != 0) writeFailed = true;
    ::close(in);
    if (failed || writeFailed) {
        std::fprintf(stderr, "io_floor: %s failed\n", failed ? "a read" : "a write");
        return 1;
    }
    return 0;
}
