/*
 * Turns a channel's equaliser settings into filter stages, a response curve and JSON. fromJSON
 * limits what it read, and stages limits again, so values changed in memory are also brought into
 * range before they become filters. response adds up the levels of the filters made from those
 * stages, while toJSON writes the fields as they stand.
 */
#include "core/render/ChannelEQ.h"

#include <cmath>
#include <numbers>

#include "core/model/RecordCoding.h"
#include "core/render/BiquadCoefficients.h"

namespace cadrillo {

namespace {

// With this Q a second-order cut passes its corner without a bump, about 3 dB down there.
constexpr double cutQ = 1 / std::numbers::sqrt2;

// Infinity counts as not finite, so it gives the fallback and not the nearest bound.
double limited(double value, ChannelEQ::Range range, double notFinite) {
    if (!std::isfinite(value)) return notFinite;
    if (value <= range.lowerBound) return range.lowerBound;
    if (value > range.upperBound) return range.upperBound;
    return value;
}

// A missing band gives nullptr, which field answers with the default; a band that is present but
// not an object throws.
const JSONObject* bandObject(const JSONObject& eq, std::string_view key) {
    const auto it = eq.find(key);
    if (it == eq.end()) return nullptr;
    const auto* object = it->second.asObject();
    if (!object) throw DecodingError("EQ band \"" + std::string(key) + "\" is not an object");
    return object;
}

// A field may be missing or null; present, it must have its type.
template <class T>
T field(const JSONObject* band, std::string_view key, T fallback) {
    if (!band) return fallback;
    const auto it = band->find(key);
    if (it == band->end() || it->second.isNull()) return fallback;
    // A wrong type throws instead of falling back, so a damaged setting is not silently replaced
    // by a default.
    if (auto x = JSONCodec<T>::read(it->second)) return *x;
    throw DecodingError("EQ field \"" + std::string(key) + "\" has the wrong type");
}

JSONValue cutJSON(const ChannelEQ::Cut& cut) {
    RecordWriter w;
    w.set(ChannelEQ::BandKeys::on, cut.on);
    w.set(ChannelEQ::BandKeys::freq, cut.freq);
    return std::move(w).finish();
}

JSONValue shelfJSON(const ChannelEQ::Shelf& shelf) {
    RecordWriter w;
    w.set(ChannelEQ::BandKeys::freq, shelf.freq);
    w.set(ChannelEQ::BandKeys::gainDB, shelf.gainDB);
    return std::move(w).finish();
}

}  // namespace

// Each number that is not finite takes the value of a default-constructed ChannelEQ, field by
// field. The on switches are carried over unchanged.
ChannelEQ ChannelEQ::clamped() const {
    const ChannelEQ d;
    ChannelEQ c = *this;
    c.lowCut.freq = limited(lowCut.freq, lowCutRange, d.lowCut.freq);
    c.lowShelf.freq = limited(lowShelf.freq, lowShelfRange, d.lowShelf.freq);
    c.lowShelf.gainDB = limited(lowShelf.gainDB, gainRange, d.lowShelf.gainDB);
    c.mid.freq = limited(mid.freq, midRange, d.mid.freq);
    c.mid.gainDB = limited(mid.gainDB, gainRange, d.mid.gainDB);
    c.mid.q = limited(mid.q, qRange, d.mid.q);
    c.highShelf.freq = limited(highShelf.freq, highShelfRange, d.highShelf.freq);
    c.highShelf.gainDB = limited(highShelf.gainDB, gainRange, d.highShelf.gainDB);
    c.highCut.freq = limited(highCut.freq, highCutRange, d.highCut.freq);
    return c;
}

// Frequencies and the mid q do not matter here: a cut acts only when on, and a shelf or the mid
// only with a gain other than exactly 0. stages leaves out bands by the same conditions.
bool ChannelEQ::isFlat() const {
    return !lowCut.on && !highCut.on && lowShelf.gainDB == 0 && mid.gainDB == 0 &&
           highShelf.gainDB == 0;
}

// Stages come in a fixed order from low cut to high cut, at most five. A low cut that is on and a
// mid gain of 3 give two: highPass, then peak.
std::vector<EQStage> ChannelEQ::stages() const {
    const ChannelEQ c = clamped();
    std::vector<EQStage> out;
    out.reserve(5);
    if (c.lowCut.on) out.push_back({EQStage::Kind::highPass, c.lowCut.freq, 0, cutQ});
    // The q of 1 on shelves, like the gain of 0 on cuts, only fills the field; the coefficients of
    // those kinds do not depend on it.
    if (c.lowShelf.gainDB != 0)
        out.push_back({EQStage::Kind::lowShelf, c.lowShelf.freq, c.lowShelf.gainDB, 1});
    if (c.mid.gainDB != 0) out.push_back({EQStage::Kind::peak, c.mid.freq, c.mid.gainDB, c.mid.q});
    if (c.highShelf.gainDB != 0)
        out.push_back({EQStage::Kind::highShelf, c.highShelf.freq, c.highShelf.gainDB, 1});
    if (c.highCut.on) out.push_back({EQStage::Kind::lowPass, c.highCut.freq, 0, cutQ});
    return out;
}

// The filters run one after another, so their gains multiply and their dB levels add: 6 and -2
// give 4. With no stages each frequency gets 0 dB.
std::vector<double> ChannelEQ::response(const std::vector<double>& frequencies,
                                        double sampleRate) const {
    std::vector<BiquadCoefficients> filters;
    for (const auto& stage : stages())
        filters.push_back(BiquadCoefficients::make(stage, sampleRate));
    std::vector<double> levels;
    levels.reserve(frequencies.size());
    for (double f : frequencies) {
        const double w = 2 * std::numbers::pi * f / sampleRate;
        double level = 0;
        for (const auto& c : filters)
            level += c.levelDB(w);
        levels.push_back(level);
    }
    return levels;
}

// Reading starts from the defaults and passes each one as its own fallback, so an empty object
// gives the default settings. A number out of range is not an error; the closing clamped call
// brings it to the nearest bound.
ChannelEQ ChannelEQ::fromJSON(const JSONValue& value) {
    const auto* eq = value.asObject();
    if (!eq) throw DecodingError("EQ is not an object");
    ChannelEQ out;
    const auto* lowCut = bandObject(*eq, "lowCut");
    const auto* lowShelf = bandObject(*eq, "lowShelf");
    const auto* mid = bandObject(*eq, "mid");
    const auto* highShelf = bandObject(*eq, "highShelf");
    const auto* highCut = bandObject(*eq, "highCut");
    out.lowCut.on = field(lowCut, BandKeys::on, out.lowCut.on);
    out.lowCut.freq = field(lowCut, BandKeys::freq, out.lowCut.freq);
    out.lowShelf.freq = field(lowShelf, BandKeys::freq, out.lowShelf.freq);
    out.lowShelf.gainDB = field(lowShelf, BandKeys::gainDB, out.lowShelf.gainDB);
    out.mid.freq = field(mid, BandKeys::freq, out.mid.freq);
    out.mid.gainDB = field(mid, BandKeys::gainDB, out.mid.gainDB);
    out.mid.q = field(mid, BandKeys::q, out.mid.q);
    out.highShelf.freq = field(highShelf, BandKeys::freq, out.highShelf.freq);
    out.highShelf.gainDB = field(highShelf, BandKeys::gainDB, out.highShelf.gainDB);
    out.highCut.on = field(highCut, BandKeys::on, out.highCut.on);
    out.highCut.freq = field(highCut, BandKeys::freq, out.highCut.freq);
    return out.clamped();
}

JSONValue ChannelEQ::toJSON() const {
    RecordWriter w;
    w.set("lowCut", cutJSON(lowCut));
    w.set("lowShelf", shelfJSON(lowShelf));
    // The mid band has its own writer because it stores q besides the two fields shelfJSON writes.
    RecordWriter m;
    m.set(BandKeys::freq, mid.freq);
    m.set(BandKeys::gainDB, mid.gainDB);
    m.set(BandKeys::q, mid.q);
    w.set("mid", std::move(m).finish());
    w.set("highShelf", shelfJSON(highShelf));
    w.set("highCut", cutJSON(highCut));
    return std::move(w).finish();
}

}  // namespace cadrillo
