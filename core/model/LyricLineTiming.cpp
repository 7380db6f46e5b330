/*
 * Converts a timed lyric line to and from its JSON record and hashes it. Reading fills the fields
 * first and checks them together at the end, so a caller gets a complete timing or an exception.
 * Writing goes through one template for both writers, which keeps their fields the same.
 */
#include "core/model/LyricLineTiming.h"

#include <unicode/uchar.h>

#include "core/model/RecordCoding.h"
#include "core/model/UserError.h"
#include "core/text/CodePoints.h"

namespace cadrillo {

namespace {

// Words are split at characters with the Unicode white-space property, as the lyric
// aligner splits them; a line has a word when anything else is in it.
bool hasWord(const std::string& line) {
    // An invalid code point counts as part of a word; an empty line has none.
    for (const text::CodePoint c : text::CodePoints(line))
        if (!c.isValid() || !u_isUWhiteSpace(c.value)) return true;
    return false;
}

}  // namespace

LyricLineTiming LyricLineTiming::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    LyricLineTiming timing;
    timing.line = r.require<std::string>("line");
    timing.start = r.require<Seconds>("start");
    timing.end = r.require<Seconds>("end");
    timing.words = r.require<std::vector<Seconds>>("words");
    // Without "heard", each word gets a false flag: three word times give three flags, so the size
    // check below passes. "words" must therefore be read first.
    if (auto heard = r.optional<std::vector<bool>>("heard"))
        timing.heard = std::move(*heard);
    else
        timing.heard.assign(timing.words.size(), false);
    timing.fixed = r.get("fixed", false);
    bool valid = timing.start >= Seconds(0) && timing.start <= timing.end &&
                 !timing.words.empty() && timing.heard.size() == timing.words.size() &&
                 hasWord(timing.line);
    if (!valid) throw DecodingError("not a lyric timing");
    return timing;
}

JSONValue LyricLineTiming::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result LyricLineTiming::writeFields(Writer w) const {
    w.set("line", line);
    w.set("start", start);
    w.set("end", end);
    w.set("words", words);
    w.set("heard", heard);
    // Left out when false, which reading takes as the default.
    if (fixed) w.set("fixed", true);
    return std::move(w).finish();
}

// The template's body is visible only here, so each writer type used elsewhere needs its own
// instantiation.
template JSONValue LyricLineTiming::writeFields(RecordWriter) const;
template void LyricLineTiming::writeFields(RecordPrinter) const;

}  // namespace cadrillo

std::size_t std::hash<cadrillo::LyricLineTiming>::operator()(
    const cadrillo::LyricLineTiming& timing) const noexcept {
    std::size_t h = std::hash<std::string>{}(timing.line);
    h = h * 31 + std::hash<cadrillo::Seconds>{}(timing.start);
    h = h * 31 + std::hash<cadrillo::Seconds>{}(timing.end);
    // Multiplying before each addition makes order count: from 7, word hashes 1 then 2 give 6760,
    // 2 then 1 give 6790.
    for (const auto& w : timing.words)
        h = h * 31 + std::hash<cadrillo::Seconds>{}(w);
    h = h * 31 + std::hash<std::vector<bool>>{}(timing.heard);
    return h * 31 + (timing.fixed ? 1 : 0);
}
