/*
 * Checks, prints, parses and stores meters. parse refuses an invalid meter, but fromJSON returns
 * whatever whole numbers were stored, so its caller must test isValid, as Take::fromJSON does.
 * Both written forms share writeFields.
 */
#include "core/model/TimeSignature.h"

#include "core/model/RecordCoding.h"
#include "core/text/WholeNumber.h"

namespace cadrillo {

bool TimeSignature::isValid() const {
    bool unitOK = unit == 1 || unit == 2 || unit == 4 || unit == 8 || unit == 16 || unit == 32;
    return beats >= 1 && beats <= 32 && unitOK;
}

std::string TimeSignature::description() const {
    return std::to_string(beats) + "/" + std::to_string(unit);
}

std::optional<TimeSignature> TimeSignature::parse(std::string_view text) {
    auto slash = text.find('/');
    // Exactly one slash is allowed: "6" and "6/8/4" are both refused.
    if (slash == std::string_view::npos || text.find('/', slash + 1) != std::string_view::npos)
        return std::nullopt;
    auto b = text::parseWholeNumber(text.substr(0, slash));
    auto u = text::parseWholeNumber(text.substr(slash + 1));
    if (!b || !u) return std::nullopt;
    TimeSignature t{*b, *u};
    // Numbers that parse can still be no meter: "33/4" has too many beats and "4/3" an unlisted
    // unit.
    if (!t.isValid()) return std::nullopt;
    return t;
}

TimeSignature TimeSignature::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    return TimeSignature{r.require<std::int64_t>("beats"), r.require<std::int64_t>("unit")};
}

JSONValue TimeSignature::toJSON() const {
    return writeFields(RecordWriter{});
}

template <class Writer>
typename Writer::Result TimeSignature::writeFields(Writer w) const {
    w.set("beats", beats);
    w.set("unit", unit);
    return std::move(w).finish();
}

// The template is defined only here, so a further writer type needs its own line.
template JSONValue TimeSignature::writeFields(RecordWriter) const;
template void TimeSignature::writeFields(RecordPrinter) const;

}  // namespace cadrillo
