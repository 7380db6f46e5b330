/*
 * Carries drummer settings and manual drum patterns to and from JSON, with enum values as text
 * names. Outgoing, a record is built from the settings and written by toJSON(); incoming,
 * fromJSON() parses a record and applied() lays it over existing settings. Absent optional fields
 * leave the present setting alone, and names that are not recognised are skipped rather than
 * failing. The map codec stands first because a specialization must be declared before the code
 * that would instantiate it.
 */
#include "core/multitrack/DAWDrummerJSON.h"

#include <limits>

#include "core/model/RecordCoding.h"

namespace cadrillo {

// Maps from text keys read and written as JSON objects.
template <class V>
struct JSONCodec<std::map<std::string, V>> {
    // One value of the wrong type rejects the whole map, so a caller never gets part of it.
    static std::optional<std::map<std::string, V>> read(const JSONValue& v) {
        const auto* o = v.asObject();
        if (!o) return std::nullopt;
        std::map<std::string, V> out;
        for (const auto& [key, value] : *o) {
            auto x = JSONCodec<V>::read(value);
            if (!x) return std::nullopt;
            out.emplace(key, std::move(*x));
        }
        return out;
    }
    static JSONValue write(const std::map<std::string, V>& map) {
        JSONObject o;
        for (const auto& [key, value] : map)
            o.emplace(key, JSONCodec<V>::write(value));
        return JSONValue(std::move(o));
    }
};

// Both optionals start as empty containers rather than unset, so a pattern with no other pieces
// still yields a present, empty value.
DAWManualJSON::DAWManualJSON(const ManualPattern& p)
    : bars(p.bars),
      kick(p.kick),
      snare(p.snare),
      kickMuted(p.kickMuted),
      snareMuted(p.snareMuted),
      others(std::map<std::string, std::vector<bool>>{}),
      othersMuted(std::vector<std::string>{}) {
    for (const auto& [piece, row] : p.others)
        others->emplace(std::string(enumName(piece)), row);
    // Walking the fixed list of pieces gives the muted names an order that does not depend on how
    // the set stores them.
    for (auto piece : ManualPieces::all)
        if (p.othersMuted.contains(piece)) othersMuted->emplace_back(enumName(piece));
}

// Rows and mutes under unknown piece names are left out. Absent optionals simply leave the
// pattern's own containers as constructed.
ManualPattern DAWManualJSON::pattern() const {
    ManualPattern p;
    p.bars = bars;
    p.kick = kick;
    p.snare = snare;
    p.kickMuted = kickMuted;
    p.snareMuted = snareMuted;
    if (others)
        for (const auto& [name, row] : *others)
            if (auto piece = enumFromName<ManualPiece>(name)) p.others[*piece] = row;
    if (othersMuted)
        for (const auto& name : *othersMuted)
            if (auto piece = enumFromName<ManualPiece>(name)) p.othersMuted.insert(*piece);
    return p;
}

// The kick and snare parts are required, while the other pieces may be absent. Names are kept as
// text here and looked up only in pattern().
DAWManualJSON DAWManualJSON::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWManualJSON m;
    m.bars = r.require<std::int64_t>("bars");
    m.kick = r.require<std::vector<bool>>("kick");
    m.snare = r.require<std::vector<bool>>("snare");
    m.kickMuted = r.require<bool>("kickMuted");
    m.snareMuted = r.require<bool>("snareMuted");
    m.others = r.requireIfPresent<std::map<std::string, std::vector<bool>>>("others");
    m.othersMuted = r.requireIfPresent<std::vector<std::string>>("othersMuted");
    return m;
}

JSONValue DAWManualJSON::toJSON() const {
    RecordWriter w;
    w.set("bars", bars);
    w.set("kick", kick);
    w.set("snare", snare);
    w.set("kickMuted", kickMuted);
    w.set("snareMuted", snareMuted);
    w.set("others", others);
    w.set("othersMuted", othersMuted);
    return std::move(w).finish();
}

// Takes a full snapshot: the optional fields are filled even where their lists are empty, so
// applying the record elsewhere replaces those lists too. Two stay unset: manual when the settings
// have no pattern, and clearManual, which is a command and not a setting.
DAWDrummerJSON::DAWDrummerJSON(const DrummerSettings& s)
    : style(enumName(s.style)),
      complexity(s.complexity),
      loudness(s.loudness),
      fillAmount(s.fillAmount),
      fillComplexity(s.fillComplexity),
      swing(s.swing),
      ghostNotes(s.ghostNotes),
      humanize(s.humanize),
      swingSixteenths(s.swingSixteenths),
      feel(s.feel),
      dynamics(s.dynamics),
      time(std::string(enumName(s.time))),
      snare(std::string(enumName(s.snare))),
      hiHat(std::string(enumName(s.hiHat))),
      lead(std::string(enumName(s.lead))),
      cymbalSound(std::string(enumName(s.cymbalSound))),
      percussion(s.percussion.text()),
      seed(static_cast<std::int64_t>(s.seed)),
      generator(s.generator),
      busy(std::map<std::string, std::int64_t>{}),
      placedFills(std::vector<std::vector<double>>{}),
      following(s.follow.has_value()),
      locks(std::vector<std::string>{}) {
    // Each piece in the list gets an entry, its choice taken through choice() and stored as text
    // that PieceChoice::fromText() reads back in applied().
    for (auto piece : DrummerPieces::all)
        pieces.emplace(std::string(enumName(piece)), s.choice(piece).text());
    if (s.manual) manual = DAWManualJSON(*s.manual);
    for (const auto& [piece, value] : s.busy)
        busy->emplace(std::string(enumName(piece)), value);
    for (const auto& fill : s.placedFills)
        placedFills->push_back({fill.start.value(), fill.end.value()});
    // Follows the order of the name table, so equal sets of locks give equal lists.
    for (const auto& [lock, name] : EnumNames<DrummerLock>::cases)
        if (s.locks.contains(lock)) locks->emplace_back(name);
}

namespace {

template <NamedEnum E>
void setIfKnown(const std::optional<std::string>& name, E& field) {
    // An absent name and an unknown one end alike: the field keeps its value.
    if (!name) return;
    if (auto value = enumFromName<E>(*name)) field = *value;
}

}  // namespace

// Works on a copy, so the settings passed in stay as they were. Numbers are taken over as they
// come and brought into range once, at the end.
DrummerSettings DAWDrummerJSON::applied(const DrummerSettings& settings) const {
    DrummerSettings s = settings;
    std::optional<DrummerStyle> newStyle;
    // A known style drops styleName even when it equals the present style. Only a real change is
    // remembered for setStyle(), so resending the same style does not run it again. An unknown
    // style leaves both alone.
    if (auto known = enumFromName<DrummerStyle>(style)) {
        s.styleName.reset();
        if (*known != s.style) newStyle = known;
    }
    s.complexity = complexity;
    s.loudness = loudness;
    s.fillAmount = fillAmount;
    s.fillComplexity = fillComplexity;
    s.swing = swing;
    s.ghostNotes = ghostNotes;
    s.humanize = humanize;
    // Merged piece by piece: a piece not named here keeps its choice, as does one whose text
    // cannot be read.
    for (const auto& [name, text] : pieces) {
        const auto piece = enumFromName<DrummerPiece>(name);
        const auto choice = PieceChoice::fromText(text);
        if (piece && choice) s.pieces[*piece] = *choice;
    }
    if (swingSixteenths) s.swingSixteenths = *swingSixteenths;
    if (feel) s.feel = *feel;
    if (dynamics) s.dynamics = *dynamics;
    setIfKnown(time, s.time);
    setIfKnown(snare, s.snare);
    setIfKnown(hiHat, s.hiHat);
    setIfKnown(lead, s.lead);
    setIfKnown(cymbalSound, s.cymbalSound);
    if (percussion)
        if (auto p = Percussion::fromText(*percussion)) s.percussion = *p;
    // The range is checked before narrowing, which would otherwise wrap: 4294967296 would turn
    // into seed 0. Out of range, the old seed stays.
    if (seed && *seed >= 0 && *seed <= std::numeric_limits<std::uint32_t>::max())
        s.seed = static_cast<std::uint32_t>(*seed);
    if (generator) s.generator = *generator;
    // A present list replaces the old fills entirely, so an empty one removes them. Entries
    // without exactly two numbers are skipped: [4, 8] becomes a fill from 4 to 8, [4] is ignored.
    if (placedFills) {
        s.placedFills.clear();
        for (const auto& pair : *placedFills)
            if (pair.size() == 2)
                s.placedFills.push_back({QuarterNotes(pair[0]), QuarterNotes(pair[1])});
    }
    // Also a replacement, not a merge: pieces missing from the map lose their old value.
    if (busy) {
        s.busy.clear();
        for (const auto& [name, value] : *busy)
            if (auto piece = enumFromName<DrummerPiece>(name)) s.busy[*piece] = value;
    }
    // An empty list releases every lock, while an absent one keeps them.
    if (locks) {
        s.locks.clear();
        for (const auto& name : *locks)
            if (auto lock = enumFromName<DrummerLock>(name)) s.locks.insert(*lock);
    }
    // Removal needs its own flag because an absent manual means no change. The flag wins when both
    // are sent; unset or false, it compares unequal to true.
    if (clearManual == true)
        s.manual.reset();
    else if (manual)
        s.manual = manual->pattern();
    // After the lead of the edit, which a style change overrides.
    if (newStyle) s.setStyle(*newStyle);
    // Clamping comes last so that it covers the record's raw numbers as well as whatever
    // setStyle() changed.
    return s.clamped();
}

// Checks only that keys are present and values have the right type. Ranges and names are left to
// applied(), so an unknown style name still parses.
DAWDrummerJSON DAWDrummerJSON::fromJSON(const JSONValue& value) {
    RecordReader r(value);
    DAWDrummerJSON d;
    d.style = r.require<std::string>("style");
    d.complexity = r.require<std::int64_t>("complexity");
    d.loudness = r.require<std::int64_t>("loudness");
    d.fillAmount = r.require<std::int64_t>("fillAmount");
    d.fillComplexity = r.require<std::int64_t>("fillComplexity");
    d.swing = r.require<std::int64_t>("swing");
    d.ghostNotes = r.require<std::int64_t>("ghostNotes");
    d.humanize = r.require<std::int64_t>("humanize");
    d.pieces = r.require<std::map<std::string, std::string>>("pieces");
    d.swingSixteenths = r.requireIfPresent<bool>("swingSixteenths");
    d.feel = r.requireIfPresent<std::int64_t>("feel");
    d.dynamics = r.requireIfPresent<std::int64_t>("dynamics");
    d.time = r.requireIfPresent<std::string>("time");
    d.snare = r.requireIfPresent<std::string>("snare");
    d.hiHat = r.requireIfPresent<std::string>("hiHat");
    d.lead = r.requireIfPresent<std::string>("lead");
    d.cymbalSound = r.requireIfPresent<std::string>("cymbalSound");
    d.percussion = r.requireIfPresent<std::string>("percussion");
    d.seed = r.requireIfPresent<std::int64_t>("seed");
    d.generator = r.requireIfPresent<std::int64_t>("generator");
    // Once a manual object is present, its own required keys must be there too.
    d.manual = r.requireIfPresent<DAWManualJSON>("manual");
    d.busy = r.requireIfPresent<std::map<std::string, std::int64_t>>("busy");
    d.placedFills = r.requireIfPresent<std::vector<std::vector<double>>>("placedFills");
    d.following = r.requireIfPresent<bool>("following");
    d.clearManual = r.requireIfPresent<bool>("clearManual");
    d.locks = r.requireIfPresent<std::vector<std::string>>("locks");
    return d;
}

// Uses the same keys as fromJSON(); a field added to one must be added to the other, or it is lost
// on a round trip.
JSONValue DAWDrummerJSON::toJSON() const {
    RecordWriter w;
    w.set("style", style);
    w.set("complexity", complexity);
    w.set("loudness", loudness);
    w.set("fillAmount", fillAmount);
    w.set("fillComplexity", fillComplexity);
    w.set("swing", swing);
    w.set("ghostNotes", ghostNotes);
    w.set("humanize", humanize);
    w.set("pieces", pieces);
    w.set("swingSixteenths", swingSixteenths);
    w.set("feel", feel);
    w.set("dynamics", dynamics);
    w.set("time", time);
    w.set("snare", snare);
    w.set("hiHat", hiHat);
    w.set("lead", lead);
    w.set("cymbalSound", cymbalSound);
    w.set("percussion", percussion);
    w.set("seed", seed);
    w.set("generator", generator);
    w.set("manual", manual);
    w.set("busy", busy);
    w.set("placedFills", placedFills);
    w.set("following", following);
    w.set("clearManual", clearManual);
    w.set("locks", locks);
    return std::move(w).finish();
}

}  // namespace cadrillo
