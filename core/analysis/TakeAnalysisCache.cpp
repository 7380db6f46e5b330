/*
 * Keeps analyses on disk as one JSON file per take ID, each stored with the size and modification
 * time of the take's file. load returns an entry when that stamp and the format version still
 * match, and save writes a new one over it. Neither lets an exception out: a failure to load looks
 * like a missing entry, so the caller needs just one fallback, analysing again.
 */
#include "core/analysis/TakeAnalysisCache.h"

#include <sys/stat.h>

#include "core/library/CoordinatedFile.h"
#include "core/model/LibraryJSON.h"
#include "core/model/RecordCoding.h"

namespace cadrillo {

TakeAnalysisCache::Entry TakeAnalysisCache::Entry::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    Entry e;
    e.fileSize = r.require<std::int64_t>("fileSize");
    e.modified = r.require<double>("modified");
    e.analysis = r.require<TakeAnalysis>("analysis");
    return e;
}

JSONValue TakeAnalysisCache::Entry::toJSON() const {
    RecordWriter w;
    w.set("fileSize", fileSize);
    w.set("modified", modified);
    w.set("analysis", analysis);
    return std::move(w).finish();
}

std::filesystem::path TakeAnalysisCache::fileFor(const UUID& takeID) const {
    return folder_ / (takeID.text() + ".json");
}

// Turns a failed stamp into none, which load treats as a miss and save as nothing to do.
std::optional<FileStamp> TakeAnalysisCache::stamp(const std::filesystem::path& file) noexcept {
    try {
        return FileStamp::of(file);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<TakeAnalysis> TakeAnalysisCache::load(
    const UUID& takeID, const std::filesystem::path& takeFile) const noexcept {
    try {
        auto current = stamp(takeFile);
        if (!current) return std::nullopt;
        auto entry =
            Entry::fromJSON(JSONValue::parse(CoordinatedFile::read(fileFor(takeID), readTimeout)));
        // The times are compared for equality, not for newer or older, so a take replaced by a
        // file with an earlier date also misses.
        if (entry.fileSize != current->size || entry.modified != current->modifiedSeconds() ||
            entry.analysis.formatVersion != TakeAnalysis::currentFormatVersion)
            return std::nullopt;
        // A member of a local is not moved implicitly on return; the explicit move spares a copy
        // of the waveform data.
        return std::move(entry.analysis);
    } catch (...) {
        return std::nullopt;
    }
}

void TakeAnalysisCache::save(const TakeAnalysis& analysis, const UUID& takeID,
                             const std::filesystem::path& takeFile) const noexcept {
    try {
        auto current = stamp(takeFile);
        if (!current) return;
        const std::string bytes =
            LibraryJSONEncoder({.pretty = false, .refuseNonFinite = true})
                .encode(Entry{current->size, current->modifiedSeconds(), analysis}.toJSON());
        // The error code overload keeps a failure here from throwing, so the write is still tried.
        std::error_code ignored;
        std::filesystem::create_directories(folder_, ignored);
        CoordinatedFile::write(bytes, fileFor(takeID));
    } catch (...) {
        // The cache is a convenience: a save that fails leaves the old entry or none.
    }
}

}  // namespace cadrillo
