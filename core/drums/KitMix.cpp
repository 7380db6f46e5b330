/*
 * Turns a note number and a lane's per-piece settings into a linear level, a dampening amount and
 * a pan, and moves those settings to and from JSON. A table gives the note's piece and pan offset;
 * noteMix then looks up the piece's entry and falls back to neutral values and the default pan.
 * Reading ends in normalised, so a kit from fromJSON holds in-range entries that differ from
 * neutral, while toJSON and noteMix take the map as it stands.
 */
#include "core/drums/KitMix.h"

#include <cmath>

#include "core/model/RecordCoding.h"

namespace cadrillo {

namespace {

struct NoteRow {
    KitPiece piece;
    // Added to the piece's pan in noteMix, so moving the toms moves their whole spread.
    std::int64_t pan;
};

// General MIDI percussion notes 35 to 59.
constexpr std::array<NoteRow, 25> noteTable{{
    {KitPiece::kick, 0},        // 35 Acoustic Bass Drum
    {KitPiece::kick, 0},        // 36 Bass Drum 1
    {KitPiece::snare, 0},       // 37 Side Stick
    {KitPiece::snare, 0},       // 38 Acoustic Snare
    {KitPiece::snare, 0},       // 39 Hand Clap
    {KitPiece::snare, 0},       // 40 Electric Snare
    {KitPiece::toms, 35},       // 41 Low Floor Tom
    {KitPiece::hiHat, 0},       // 42 Closed Hi-Hat
    {KitPiece::toms, 22},       // 43 High Floor Tom
    {KitPiece::hiHat, 0},       // 44 Pedal Hi-Hat
    {KitPiece::toms, 0},        // 45 Low Tom
    {KitPiece::hiHat, 0},       // 46 Open Hi-Hat
    {KitPiece::toms, -12},      // 47 Low-Mid Tom
    {KitPiece::toms, -25},      // 48 Hi-Mid Tom
    {KitPiece::crash, -45},     // 49 Crash Cymbal 1
    {KitPiece::toms, -35},      // 50 High Tom
    {KitPiece::ride, 0},        // 51 Ride Cymbal 1
    {KitPiece::crash, 30},      // 52 Chinese Cymbal
    {KitPiece::ride, 0},        // 53 Ride Bell
    {KitPiece::percussion, 0},  // 54 Tambourine
    {KitPiece::crash, -25},     // 55 Splash Cymbal
    {KitPiece::percussion, 0},  // 56 Cowbell
    {KitPiece::crash, 45},      // 57 Crash Cymbal 2
    {KitPiece::percussion, 0},  // 58 Vibraslap
    {KitPiece::ride, 0},        // 59 Ride Cymbal 2
}};
// Index 0 of the table is this note, so the rows must stay in note order without gaps.
constexpr int firstTableNote = 35;

const NoteRow* noteRow(int note) {
    const int i = note - firstTableNote;
    if (i < 0 || i >= static_cast<int>(noteTable.size())) return nullptr;
    return &noteTable[static_cast<std::size_t>(i)];
}

// A whole number that must be one: a fraction or another type fails the kit.
std::optional<std::int64_t> wholeField(const RecordReader& r, std::string_view key) {
    auto v = r.value(key);
    // A missing key gives none, so the caller picks the default.
    if (!v) return std::nullopt;
    auto n = readJSON<std::int64_t>(*v);
    if (!n) throw DecodingError("kit mix \"" + std::string(key) + "\" is not a whole number");
    return n;
}

}  // namespace

std::string_view displayName(KitPiece piece) {
    static constexpr std::array<std::string_view, 7> names{"Kick",  "Snare", "Toms",      "Hi-Hat",
                                                           "Crash", "Ride",  "Percussion"};
    // Indexed by the enumerator's value, so the names must keep the order of KitPiece.
    return names[static_cast<std::size_t>(piece)];
}

std::int64_t defaultPan(KitPiece piece) {
    switch (piece) {
        case KitPiece::hiHat:
            return -35;
        case KitPiece::ride:
            return 40;
        case KitPiece::percussion:
            return 15;
        default:
            return 0;
    }
}

KitPiece kitPieceForNote(int note) {
    auto row = noteRow(note);
    return row ? row->piece : KitPiece::percussion;
}

KitPieceMix KitPieceMix::clamped() const {
    KitPieceMix m = *this;
    // Infinity becomes 0 dB rather than the limit, while a finite 40 is cut to 12. Testing first
    // also keeps a NaN out of the range check.
    m.gainDB = std::isfinite(gainDB) ? gainRange.clamped(gainDB) : 0;
    m.dampen = dampenRange.clamped(dampen);
    if (m.pan) m.pan = panRange.clamped(*m.pan);
    return m;
}

std::int64_t KitMix::notePan(int note) {
    auto row = noteRow(note);
    return row ? row->pan : 0;
}

double KitMix::gainDB(KitPiece piece) const {
    auto it = pieces.find(piece);
    return it == pieces.end() ? 0 : it->second.gainDB;
}

KitMix::NoteMix KitMix::noteMix(int note) const {
    const KitPiece piece = kitPieceForNote(note);
    double gain = 0;
    std::int64_t dampen = 0;
    std::int64_t basePan = defaultPan(piece);
    if (auto it = pieces.find(piece); it != pieces.end()) {
        gain = it->second.gainDB;
        dampen = it->second.dampen;
        basePan = it->second.pan.value_or(basePan);
    }
    // Clamped after adding: crash note 49 gives 0 - 45 = -45, so -0.45, without an entry, but with
    // the crash panned to -80 the sum of -125 stops at -100.
    const std::int64_t pan = KitPieceMix::panRange.clamped(basePan + notePan(note));
    // Decibels become an amplitude factor: 6 dB gives about 2, -24 dB about 0.063.
    return {std::pow(10.0, gain / 20.0), static_cast<double>(dampen) / 100.0,
            static_cast<double>(pan) / 100.0};
}

KitMix KitMix::normalised() const {
    KitMix out;
    // Clamping comes before the neutral test, so an entry whose one setting is a dampening of -5
    // disappears. A pan of 0 is kept: on the hi-hat it replaces the default of -35.
    for (const auto& [piece, mix] : pieces)
        if (auto m = mix.clamped(); !m.isNeutral()) out.pieces.emplace(piece, m);
    return out;
}

JSONValue KitMix::toJSON() const {
    JSONObject object;
    for (const auto& [piece, mix] : pieces) {
        RecordWriter w;
        w.set("gainDB", mix.gainDB);
        w.set("dampen", mix.dampen);
        w.set("pan", mix.pan);
        object.emplace(std::string(enumName(piece)), std::move(w).finish());
    }
    return JSONValue(std::move(object));
}

KitMix KitMix::fromJSON(const JSONValue& value) {
    auto object = value.asObject();
    if (!object) throw DecodingError("kit mix is not a JSON object");
    KitMix kit;
    for (const auto& [key, entry] : *object) {
        auto piece = enumFromName<KitPiece>(key);
        // Skipped before its fields are read, so a wrong type under an unknown name does not fail
        // the kit.
        if (!piece) continue;
        const RecordReader r(entry);
        KitPieceMix mix;
        if (auto v = r.value("gainDB")) {
            auto gain = v->asNumber();
            if (!gain) throw DecodingError("kit mix \"gainDB\" is not a number");
            mix.gainDB = *gain;
        }
        mix.dampen = wholeField(r, "dampen").value_or(0);
        mix.pan = wholeField(r, "pan");
        kit.pieces[*piece] = mix;
    }
    return kit.normalised();
}

}  // namespace cadrillo
