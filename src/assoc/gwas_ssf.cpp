#include "assoc/gwas_ssf.h"

// Placeholder until the writer lands: creates nothing and writes nothing.

namespace trivexa::assoc {

struct GwasSsfWriter::State {
    OutputFile table;
    OutputFile metadata;
};

GwasSsfWriter::GwasSsfWriter(const std::string&, const SsfMeta&) : state_(std::make_unique<State>()) {}
GwasSsfWriter::~GwasSsfWriter() = default;
void GwasSsfWriter::add(const SsfRow&) {}
void GwasSsfWriter::finish() {}
OutputFile& GwasSsfWriter::table() { return state_->table; }
OutputFile& GwasSsfWriter::metadata() { return state_->metadata; }

}  // namespace trivexa::assoc
