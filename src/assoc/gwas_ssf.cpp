#include "assoc/gwas_ssf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <queue>
#include <thread>
#include <vector>

namespace trivexa::assoc {

namespace {

constexpr const char* kHeader =
    "chromosome\tbase_pair_location\teffect_allele\tother_allele\tbeta\tstandard_error\t"
    "effect_allele_frequency\tp_value\tvariant_id\todds_ratio\tci_lower\tci_upper\tn\n";
constexpr const char* kMissing = "#NA";
// zlib's fastest compression, for the table and the runs: a million rows (about 90 MB of text)
// take 2 s and 37 MB at level 1, 8 s and 32 MB at the default level 6.
constexpr int kTableLevel = Z_BEST_SPEED;
constexpr int kRunLevel = Z_BEST_SPEED;
// The formatted text of rows out of order that is held before it goes to a run file.
constexpr std::size_t kRunBytes = std::size_t(16) << 20;

// A row's place in the table: the format's chromosome number, then the position.
struct Place {
    int chromosome = 0;
    std::uint64_t position = 0;
    auto operator<=>(const Place&) const = default;
};

// MD5 (RFC 1321) of the bytes given, for the metadata's checksum of the table.
class Md5 {
public:
    void add(const unsigned char* data, std::size_t size) {
        total_ += size;
        while (size > 0) {
            const std::size_t take = std::min(size, std::size_t(64) - filled_);
            std::memcpy(block_.data() + filled_, data, take);
            filled_ += take;
            data += take;
            size -= take;
            if (filled_ == 64) {
                transform(block_.data());
                filled_ = 0;
            }
        }
    }

    std::string hex() {
        const std::uint64_t bits = total_ * 8;
        static const unsigned char pad[64] = {0x80};
        add(pad, filled_ < 56 ? 56 - filled_ : 120 - filled_);
        unsigned char length[8];
        for (int k = 0; k < 8; ++k) length[k] = static_cast<unsigned char>(bits >> (8 * k));
        add(length, 8);
        static const char digits[] = "0123456789abcdef";
        std::string text;
        for (const std::uint32_t word : state_)
            for (int k = 0; k < 4; ++k) {
                const unsigned byte = (word >> (8 * k)) & 0xff;
                text += digits[byte >> 4];
                text += digits[byte & 15];
            }
        return text;
    }

private:
    static std::uint32_t rotate(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

    void transform(const unsigned char* block) {
        static const int shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
        static const std::array<std::uint32_t, 64> sines = [] {
            std::array<std::uint32_t, 64> t{};
            for (int k = 0; k < 64; ++k) t[k] = static_cast<std::uint32_t>(std::floor(std::fabs(std::sin(k + 1.0)) * 4294967296.0));
            return t;
        }();
        std::uint32_t m[16];
        for (int k = 0; k < 16; ++k)
            m[k] = std::uint32_t(block[4 * k]) | std::uint32_t(block[4 * k + 1]) << 8 |
                   std::uint32_t(block[4 * k + 2]) << 16 | std::uint32_t(block[4 * k + 3]) << 24;
        std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
        for (int k = 0; k < 64; ++k) {
            std::uint32_t f;
            int g;
            if (k < 16) {
                f = (b & c) | (~b & d);
                g = k;
            } else if (k < 32) {
                f = (d & b) | (~d & c);
                g = (5 * k + 1) % 16;
            } else if (k < 48) {
                f = b ^ c ^ d;
                g = (3 * k + 5) % 16;
            } else {
                f = c ^ (b | ~d);
                g = (7 * k) % 16;
            }
            const std::uint32_t next = d;
            d = c;
            c = b;
            b = b + rotate(a + f + sines[k] + m[g], shifts[k]);
            a = next;
        }
        state_[0] += a;
        state_[1] += b;
        state_[2] += c;
        state_[3] += d;
    }

    std::array<std::uint32_t, 4> state_{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::array<unsigned char, 64> block_{};
    std::size_t filled_ = 0;
    std::uint64_t total_ = 0;
};

// Where compressed bytes go: the table (with its checksum) or a run file.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void write(const unsigned char* data, std::size_t size) = 0;
};

class TableSink : public Sink {
public:
    explicit TableSink(OutputFile& file) : file_(file) {}
    void write(const unsigned char* data, std::size_t size) override {
        md5_.add(data, size);
        if (!file_.stream().write(reinterpret_cast<const char*>(data), std::streamsize(size))) file_.failWrite();
    }
    std::string checksum() { return md5_.hex(); }

private:
    OutputFile& file_;
    Md5 md5_;
};

// A file without a name in `folder`: it goes away with its descriptor, so that no error exit or
// signal can leave it behind; -1 when it cannot be made.
int anonymousFile(const std::string& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
#endif
    std::string pattern = (std::filesystem::path(folder) / ".trivexa-run.XXXXXX").string();
    const int named = ::mkstemp(pattern.data());
    if (named < 0) return -1;
    ::unlink(pattern.c_str());
    return named;
}

// A run file. A failed write is recorded, not reported: the file may be written on the compressing
// thread, and the failure is reported on the calling thread (failed()).
class FileSink : public Sink {
public:
    explicit FileSink(int fd) : fd_(fd) {}
    void write(const unsigned char* data, std::size_t size) override {
        while (size > 0 && !failed_) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) {
                failed_ = true;
                return;
            }
            data += written;
            size -= std::size_t(written);
        }
    }
    bool failed() const { return failed_; }

private:
    int fd_;
    bool failed_ = false;
};

// A gzip stream into a sink.
class Deflater {
public:
    Deflater(Sink& sink, int level) : sink_(sink) {
        // 15 + 16: the largest window, with a gzip header (no name, no time) and trailer.
        if (deflateInit2(&stream_, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
        input_.reserve(kChunk);
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void write(std::string_view text) {
        input_.append(text);
        if (input_.size() >= kChunk) deflateInput(Z_NO_FLUSH);
    }
    void finish() { deflateInput(Z_FINISH); }

private:
    static constexpr std::size_t kChunk = 1 << 18;

    void deflateInput(int flush) {
        stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
        stream_.avail_in = uInt(input_.size());
        int status;
        do {
            stream_.next_out = output_.data();
            stream_.avail_out = uInt(output_.size());
            status = deflate(&stream_, flush);
            sink_.write(output_.data(), output_.size() - stream_.avail_out);
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        input_.clear();
    }

    Sink& sink_;
    z_stream stream_{};
    std::string input_;
    std::array<unsigned char, 1 << 16> output_{};
};

// A Deflater on a thread of its own, so that compressing the table overlaps the analysis: the text
// goes over in chunks, at most a few of them waiting. The bytes are those of a Deflater alone.
class ThreadedDeflater {
public:
    ThreadedDeflater(Sink& sink, int level) : deflater_(sink, level), thread_([this] { work(); }) {
        chunk_.reserve(kChunk);
    }
    ~ThreadedDeflater() { stop(); }
    ThreadedDeflater(const ThreadedDeflater&) = delete;
    ThreadedDeflater& operator=(const ThreadedDeflater&) = delete;

    void write(std::string_view text) {
        chunk_.append(text);
        if (chunk_.size() >= kChunk) hand();
    }
    // Compresses what is left and ends the stream.
    void finish() {
        hand();
        stop();
    }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 20;
    static constexpr std::size_t kWaiting = 4;

    void hand() {
        if (chunk_.empty()) return;
        {
            std::unique_lock lock(mutex_);
            space_.wait(lock, [this] { return waiting_.size() < kWaiting; });
            waiting_.push_back(std::move(chunk_));
        }
        ready_.notify_one();
        chunk_ = std::string();
        chunk_.reserve(kChunk);
    }

    void stop() {
        if (!thread_.joinable()) return;
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_one();
        thread_.join();
    }

    void work() {
        for (;;) {
            std::string chunk;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !waiting_.empty() || done_; });
                if (waiting_.empty()) break;
                chunk = std::move(waiting_.front());
                waiting_.pop_front();
            }
            space_.notify_one();
            deflater_.write(chunk);
        }
        deflater_.finish();
    }

    Deflater deflater_;
    std::string chunk_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable space_;
    std::deque<std::string> waiting_;
    bool done_ = false;
    std::thread thread_;
};

// The lines of a run file, read back from its start.
class RunReader {
public:
    RunReader(int fd, const OutputFile& owner) {
        if (::lseek(fd, 0, SEEK_SET) != 0) owner.failWrite();
        const int copy = ::dup(fd);
        file_ = copy < 0 ? nullptr : gzdopen(copy, "rb");
        if (file_ == nullptr) {
            if (copy >= 0) ::close(copy);
            owner.failWrite();
        }
        owner_ = &owner;
    }
    ~RunReader() {
        if (file_ != nullptr) gzclose(file_);
    }
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    // The next line with its newline; false at the end.
    bool next(std::string& line) {
        line.clear();
        for (;;) {
            if (at_ == buffer_.size()) {
                buffer_.resize(kBuffer);
                const int got = gzread(file_, buffer_.data(), kBuffer);
                if (got < 0) owner_->failWrite();
                buffer_.resize(std::size_t(got));
                at_ = 0;
                if (got == 0) return !line.empty();
            }
            const std::size_t end = buffer_.find('\n', at_);
            if (end == std::string::npos) {
                line.append(buffer_, at_);
                at_ = buffer_.size();
                continue;
            }
            line.append(buffer_, at_, end + 1 - at_);
            at_ = end + 1;
            return true;
        }
    }

private:
    static constexpr unsigned kBuffer = 1 << 16;
    gzFile file_ = nullptr;
    const OutputFile* owner_ = nullptr;
    std::string buffer_;
    std::size_t at_ = 0;
};

// The place of a formatted line, from its first two fields.
Place placeOf(std::string_view line) {
    Place place;
    const char* end = line.data() + line.size();
    auto parsed = std::from_chars(line.data(), end, place.chromosome);
    std::from_chars(parsed.ptr + 1, end, place.position);
    return place;
}

void appendNumber(std::string& line, double value) {
    if (!std::isfinite(value)) {
        line += kMissing;
        return;
    }
    // As printf's %.6g: the six significant digits of the analysis table.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    line.append(text, result.ptr);
}

void appendInteger(std::string& line, std::uint64_t value) {
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    line.append(text, result.ptr);
}

// PLINK writes 0 for an allele that is not known (a SNP without a second allele).
void appendAllele(std::string& line, const std::string& allele) { line += allele == "0" ? kMissing : allele; }

void formatRow(std::string& line, int chromosome, const SsfRow& row) {
    appendInteger(line, std::uint64_t(chromosome));
    line += '\t';
    appendInteger(line, row.position);
    line += '\t';
    appendAllele(line, row.effectAllele);
    line += '\t';
    appendAllele(line, row.otherAllele);
    for (const double value : {row.beta, row.standardError, row.effectAlleleFrequency, row.pValue}) {
        line += '\t';
        appendNumber(line, value);
    }
    line += '\t';
    line += row.variantId;
    for (const double value : {row.oddsRatio, row.ciLower, row.ciUpper}) {
        line += '\t';
        appendNumber(line, value);
    }
    line += '\t';
    appendInteger(line, row.n);
    line += '\n';
}

// A YAML scalar in single quotes, which take every character but the quote itself (doubled).
std::string yamlQuoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        if (c == '\'') result += '\'';
        result += c;
    }
    return result + "'";
}

}  // namespace

int ssfChromosome(std::string_view code) {
    std::string upper(code);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "X" || upper == "XY") return 23;
    if (upper == "Y") return 24;
    if (upper == "MT") return 25;
    int number = 0;
    const auto parsed = std::from_chars(upper.data(), upper.data() + upper.size(), number);
    if (parsed.ec != std::errc() || parsed.ptr != upper.data() + upper.size() || upper.empty()) return 0;
    if (number >= 1 && number <= 23) return number;
    if (number == 24) return 24;
    if (number == 25) return 23;
    if (number == 26) return 25;
    return 0;
}

struct GwasSsfWriter::State {
    std::string tableName;
    std::string folder;
    SsfMeta meta;
    OutputFile table;
    OutputFile metadata;
    std::uint64_t leftOut = 0;
    std::string line;

    // The first rows, as long as they come in the table's order: compressed into run file 0 at the
    // table's level, so that when no row comes out of order that file is the table.
    int firstRun = -1;
    std::unique_ptr<FileSink> firstSink;
    std::unique_ptr<ThreadedDeflater> first;
    Place last;
    bool inOrder = true;

    // From the first row out of order on: rows held as formatted text with their places, then
    // sorted into run files.
    struct Held {
        Place place;
        std::size_t offset;
        std::size_t length;
    };
    std::string heldText;
    std::vector<Held> held;
    std::vector<int> runs;

    ~State() {
        first.reset();
        if (firstRun >= 0) ::close(firstRun);
        for (const int fd : runs) ::close(fd);
    }

    // Writes the held rows out as a run; false when the run cannot be written (not reported here: the
    // rows are added while the analysis's workers run, which the error exit must not end).
    bool spillHeld() {
        if (held.empty()) return true;
        std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) { return a.place < b.place; });
        const int fd = anonymousFile(folder);
        if (fd < 0) return false;
        runs.push_back(fd);
        FileSink sink(fd);
        Deflater run(sink, kRunLevel);
        for (const Held& row : held) run.write(std::string_view(heldText).substr(row.offset, row.length));
        run.finish();
        held.clear();
        heldText.clear();
        return !sink.failed();
    }

    // The table from the runs: the first, then the later ones in the order they were made, merged by
    // place; of rows at one place the earlier run's come first, so the order added is kept.
    void mergeRuns(Deflater& output) {
        std::vector<std::unique_ptr<RunReader>> readers;
        readers.push_back(std::make_unique<RunReader>(firstRun, table));
        for (const int fd : runs) readers.push_back(std::make_unique<RunReader>(fd, table));
        std::vector<std::string> lines(readers.size());
        // The first run begins with the header.
        if (readers[0]->next(lines[0])) output.write(lines[0]);
        using Head = std::pair<Place, std::size_t>;
        std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
        for (std::size_t k = 0; k < readers.size(); ++k)
            if (readers[k]->next(lines[k])) heads.emplace(placeOf(lines[k]), k);
        while (!heads.empty()) {
            const std::size_t k = heads.top().second;
            heads.pop();
            output.write(lines[k]);
            if (readers[k]->next(lines[k])) heads.emplace(placeOf(lines[k]), k);
        }
    }

    void copyFirstRun(TableSink& sink) {
        if (::lseek(firstRun, 0, SEEK_SET) != 0) table.failWrite();
        std::vector<unsigned char> buffer(1 << 20);
        for (;;) {
            const ssize_t got = ::read(firstRun, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) table.failWrite();
            if (got == 0) break;
            sink.write(buffer.data(), std::size_t(got));
        }
    }

    void writeMetadata(const std::string& checksum) {
        std::string text;
        text += "# GWAS-SSF metadata of " + tableName + ", written by " + meta.analysisSoftware + ".\n";
        text += "# The study's genome assembly, trait, ancestry and genotyping technology are not known to\n";
        text += "# the program: they are '#NA' here, to be filled in before a submission.\n";
        text += "---\n";
        text += "data_file_name: " + yamlQuoted(tableName) + "\n";
        text += "file_type: GWAS-SSF v1.0\n";
        text += "data_file_md5sum: " + checksum + "\n";
        text += "is_harmonised: false\n";
        text += "is_sorted: true\n";
        text += "genome_assembly: '#NA'\n";
        text += "coordinate_system: 1-based\n";
        text += "analysis_software: " + yamlQuoted(meta.analysisSoftware) + "\n";
        text += "author_notes: " +
                yamlQuoted("Case-parent trios: " + meta.model +
                       " of each case against its pseudocontrols, one matched set per case; beta is the log "
                       "odds ratio per copy of the effect allele, n the matched sets in the test, "
                       "effect_allele_frequency that of the parents") +
                "\n";
        text += "trait_description:\n  - '#NA'\n";
        text += "genotyping_technology:\n  - '#NA'\n";
        text += "sex: combined\n";
        text += "samples:\n";
        text += "  - sample_size: " + std::to_string(meta.matchedSets) + "\n";
        text += "    sample_ancestry:\n      - '#NA'\n";
        text += "    case_control_study: false\n";
        metadata.stream() << text;
    }
};

GwasSsfWriter::GwasSsfWriter(const std::string& out, const SsfMeta& meta) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.meta = meta;
    const std::string tablePath = out + ".gwas-ssf.tsv.gz";
    s.tableName = meta.dataFileName.empty() ? std::filesystem::path(tablePath).filename().string() : meta.dataFileName;
    const std::string folder = std::filesystem::path(tablePath).parent_path().string();
    s.folder = folder.empty() ? "." : folder;
    s.table.create(tablePath, true);
    s.metadata.create(tablePath + "-meta.yaml", false);
    s.firstRun = anonymousFile(s.folder);
    if (s.firstRun < 0) s.table.failWrite();
    s.firstSink = std::make_unique<FileSink>(s.firstRun);
    s.first = std::make_unique<ThreadedDeflater>(*s.firstSink, kTableLevel);
    s.first->write(kHeader);
}

GwasSsfWriter::~GwasSsfWriter() = default;

bool GwasSsfWriter::add(const SsfRow& row) {
    State& s = *state_;
    const Place place{ssfChromosome(row.chromosome), row.position};
    if (place.chromosome == 0 || place.position == 0) {
        ++s.leftOut;
        return true;
    }
    if (s.inOrder && place < s.last) s.inOrder = false;
    if (s.inOrder) {
        s.last = place;
        s.line.clear();
        formatRow(s.line, place.chromosome, row);
        s.first->write(s.line);
        return true;
    }
    const std::size_t offset = s.heldText.size();
    formatRow(s.heldText, place.chromosome, row);
    s.held.push_back({place, offset, s.heldText.size() - offset});
    return s.heldText.size() < kRunBytes || s.spillHeld();
}

void GwasSsfWriter::finish() {
    State& s = *state_;
    s.first->finish();
    s.first.reset();
    if (s.firstSink->failed()) s.table.failWrite();
    TableSink sink(s.table);
    if (s.inOrder) {
        s.copyFirstRun(sink);
    } else {
        if (!s.spillHeld()) s.table.failWrite();
        Deflater output(sink, kTableLevel);
        s.mergeRuns(output);
        output.finish();
    }
    s.table.close();
    s.writeMetadata(sink.checksum());
    s.metadata.close();
}

OutputFile& GwasSsfWriter::table() { return state_->table; }
OutputFile& GwasSsfWriter::metadata() { return state_->metadata; }
std::uint64_t GwasSsfWriter::leftOut() const { return state_->leftOut; }

}  // namespace trivexa::assoc
