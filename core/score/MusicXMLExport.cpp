/*
 * Writes scores as a MusicXML document, one line of text at a time. The document functions gather
 * marks shared by the parts into the first one, find the longest staff, and have part write each
 * score to that many measures. Within a measure, part first writes the marks above for the whole
 * bar, then goes staff by staff through the events, putting the directions due at an event's tick
 * before its notes. Before that loop it prepares three things for the whole part: an index of
 * marks by staff and tick, the spelling of each staff, and the hairpin stops that match no event.
 */
#include "core/score/MusicXMLExport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <utility>

#include "core/score/PercussionNotation.h"
#include "core/score/ScoreMeter.h"
#include "core/score/StaffSpelling.h"

namespace cadrillo {

namespace {

using MusicXMLExport::Score;

void line(std::string& out, int indent, std::string_view text) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
    out += '\n';
}

std::string number(std::int64_t n) {
    return std::to_string(n);
}

// The staves written: as many as the score's clef has staff clefs.
std::size_t writtenStaves(const Score& score) {
    return std::min(score.staves.size(), staffClefs(score.clef).size());
}

// Staff numbers start at 1 in the format and at 0 here. A part with a single staff leaves the
// element out, in step with attributes, which then declares no staff count.
std::string staffPiece(const Score& score, std::int64_t staff) {
    if (writtenStaves(score) < 2) return {};
    return "<staff>" + number(staff + 1) + "</staff>";
}

// Gives each staff a voice number of its own within the part: staff 0 writes voice 1 and staff 1
// voice 5.
std::int64_t voiceOf(std::int64_t staff) {
    return staff * 4 + 1;
}

std::int64_t barLength(const Score& score) {
    return barTicks(score.timeSignature).value();
}

// The score's tempo marks and the song's tempo at the start when none stands there.
std::vector<TempoMark> tempoList(const Score& score) {
    std::vector<TempoMark> tempos = score.texts.tempos;
    const bool atStart = std::any_of(tempos.begin(), tempos.end(),
                                     [](const TempoMark& t) { return t.tick == ScoreTicks(0); });
    // The added mark goes to the end of the list, out of tick order. That does no harm, since
    // directionsAbove picks marks by tick and not by position.
    if (score.tempo && !atStart) tempos.push_back({ScoreTicks(0), *score.tempo, ""});
    return tempos;
}

// The marks above the staff are written before the measure's first note, so one that falls later
// in the bar needs its distance from the bar's start. A mark on the first beat needs none.
std::string offsetPiece(ScoreTicks tick, ScoreTicks measureStart) {
    if (tick == measureStart) return {};
    return "<offset>" + number((tick - measureStart).value()) + "</offset>";
}

const char* typeName(NoteValue value) {
    switch (value) {
        case NoteValue::whole:
            return "whole";
        case NoteValue::half:
            return "half";
        case NoteValue::quarter:
            return "quarter";
        case NoteValue::eighth:
            return "eighth";
        case NoteValue::sixteenth:
            return "16th";
    }
    // Reached only by a value outside the named ones; the format still gets a valid type.
    return "quarter";
}

std::string dots(const ScoreEvent& event) {
    std::string out;
    for (std::int64_t i = 0; i < event.dots; ++i)
        out += "<dot/>";
    return out;
}

std::string triplet(const ScoreEvent& event) {
    if (!event.triplet) return {};
    return "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></"
           "time-modification>";
}

// The accidental the score prints before a head, in the format's words.
std::string accidentalPiece(std::optional<int> alter) {
    if (!alter) return {};
    switch (*alter) {
        case -2:
            return "<accidental>flat-flat</accidental>";
        case -1:
            return "<accidental>flat</accidental>";
        case 1:
            return "<accidental>sharp</accidental>";
        case 2:
            return "<accidental>double-sharp</accidental>";
        default:
            return "<accidental>natural</accidental>";
    }
}

// The index counts from 1 and is written only for a part with several staves.
std::string clefLine(const Score& score, StaffClef clef, std::size_t index, bool numbered) {
    std::string out =
        numbered ? "<clef number=\"" + number(static_cast<std::int64_t>(index)) + "\">" : "<clef>";
    switch (clef) {
        case StaffClef::g:
            out += "<sign>G</sign><line>2</line>";
            break;
        case StaffClef::g8vb:
            out += "<sign>G</sign><line>2</line><clef-octave-change>-1</clef-octave-change>";
            break;
        case StaffClef::f:
            out += "<sign>F</sign><line>4</line>";
            if (score.clef == ScoreClef::guitar || score.clef == ScoreClef::bassGuitar)
                out += "<clef-octave-change>-1</clef-octave-change>";
            break;
        case StaffClef::c:
            out += "<sign>C</sign><line>3</line>";
            break;
        case StaffClef::percussion:
            out += "<sign>percussion</sign>";
            break;
    }
    return out + "</clef>";
}

// Whether the event follows a tied event of its staff: the one before it in its measure,
// or for a measure's first event the last event of the previous measure.
bool tiedFromPrevious(const std::vector<ScoreMeasure>& staff, std::size_t measure,
                      std::size_t index) {
    if (index > 0) return staff[measure].events[index - 1].tiedToNext;
    if (measure == 0 || staff[measure - 1].events.empty()) return false;
    return staff[measure - 1].events.back().tiedToNext;
}

// Rehearsal and tempo marks of later parts gathered into the first.
std::vector<Score> merged(const std::vector<Score>& scores) {
    // Works on a copy, so the caller's scores keep their marks. Nothing is added to or removed
    // from the copy's outer list, which keeps the reference to its first score valid through the
    // loop.
    std::vector<Score> out = scores;
    if (out.size() < 2) return out;
    Score& first = out.front();
    for (std::size_t i = 1; i < out.size(); ++i) {
        for (const RehearsalMark& r : out[i].texts.rehearsals) {
            const bool taken =
                std::any_of(first.texts.rehearsals.begin(), first.texts.rehearsals.end(),
                            [&](const RehearsalMark& f) { return f.tick == r.tick; });
            // Marks already taken over from earlier parts are seen by this test too, so the first
            // part in list order wins a tick.
            if (!taken) first.texts.rehearsals.push_back(r);
        }
        for (const TempoMark& t : out[i].texts.tempos) {
            const bool taken = std::any_of(first.texts.tempos.begin(), first.texts.tempos.end(),
                                           [&](const TempoMark& f) { return f.tick == t.tick; });
            if (!taken) first.texts.tempos.push_back(t);
        }
        out[i].texts.rehearsals.clear();
        out[i].texts.tempos.clear();
        // Clearing the marks alone would not do: tempoList would find no mark at the start of the
        // later part and write the song's tempo there again.
        out[i].tempo.reset();
    }
    return out;
}

std::string writeDocument(std::span<const Score> scores, std::string_view title) {
    // The longest written staff of all the scores sets the length, and part fills shorter ones
    // with rests, so that each part has the same number of measures. Staves beyond the clefs are
    // not written and do not count.
    std::int64_t measureCount = 0;
    for (const Score& score : scores) {
        const std::size_t staves = writtenStaves(score);
        for (std::size_t s = 0; s < staves; ++s)
            measureCount =
                std::max(measureCount, static_cast<std::int64_t>(score.staves[s].size()));
    }
    std::string out;
    line(out, 0, R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>)");
    line(out, 0, R"(<score-partwise version="4.0">)");
    line(out, 2, "<work><work-title>" + MusicXMLExport::escaped(title) + "</work-title></work>");
    line(out, 2,
         "<identification><encoding><software>Cadrillo</software></encoding></identification>");
    line(out, 2, "<part-list>");
    // The ids P1, P2 and so on are built from the position here and again in the loop below. Both
    // must stay alike, because the format ties a part to its list entry by this id.
    for (std::size_t i = 0; i < scores.size(); ++i) {
        line(out, 4,
             "<score-part id=\"P" + number(static_cast<std::int64_t>(i + 1)) + "\"><part-name>" +
                 MusicXMLExport::escaped(scores[i].partName) + "</part-name></score-part>");
    }
    line(out, 2, "</part-list>");
    for (std::size_t i = 0; i < scores.size(); ++i)
        out += MusicXMLExport::part(scores[i], "P" + number(static_cast<std::int64_t>(i + 1)),
                                    measureCount);
    line(out, 0, "</score-partwise>");
    return out;
}

}  // namespace

std::string MusicXMLExport::document(const Score& score) {
    // A single score is viewed in place as a span of one, without a copy.
    return writeDocument(std::span<const Score>(&score, 1), score.title);
}

std::string MusicXMLExport::document(const std::vector<Score>& scores, std::string_view title) {
    if (scores.empty()) {
        // A document needs a part: an unnamed one of one empty bar stands for none.
        Score none;
        none.staves = {{}};
        return writeDocument(std::span<const Score>(&none, 1), title);
    }
    if (scores.size() < 2) return writeDocument(scores, title);
    // The merged copy is a temporary that the span only views. It lives until writeDocument has
    // returned, which is long enough because the result is a string of its own.
    return writeDocument(merged(scores), title);
}

// The format fixes the order of these elements: divisions, key, time, staves, clefs, transpose.
// New ones must go in their place in that order, not at the end.
std::string MusicXMLExport::attributes(const Score& score) {
    std::string out;
    line(out, 6, "<attributes>");
    // Durations and offsets are written as plain tick counts with no scaling, so this number must
    // equal the ticks of a quarter note. A 4/4 bar is then 192.
    line(out, 8, "<divisions>48</divisions>");
    line(out, 8,
         "<key><fifths>" + number(score.key.fifths) + "</fifths><mode>" +
             (score.key.minor ? "minor" : "major") + "</mode></key>");
    line(out, 8,
         "<time><beats>" + number(score.timeSignature.beats) + "</beats><beat-type>" +
             number(score.timeSignature.unit) + "</beat-type></time>");
    const std::size_t staves = writtenStaves(score);
    if (staves > 1)
        line(out, 8, "<staves>" + number(static_cast<std::int64_t>(staves)) + "</staves>");
    const auto clefs = staffClefs(score.clef);
    for (std::size_t i = 0; i < staves; ++i)
        line(out, 8, clefLine(score, clefs[i], i + 1, staves >= 2));
    // The score's number leads from sounding to written pitch, while the format wants the way
    // back, hence the minus. For 2 the chromatic step is -2 and the diatonic one -1, rounded from
    // -1.17. For 14 the remainder is again -2, and -14 / 12 adds an octave change of -1; both
    // operators round toward zero, so the signs agree.
    if (const int t = score.transposition; t != 0) {
        const int chromatic = (-t) % 12;
        const auto diatonic = std::lround(chromatic * 7.0 / 12.0);
        std::string transpose = "<transpose><diatonic>" + number(diatonic) +
                                "</diatonic><chromatic>" + number(chromatic) + "</chromatic>";
        if (std::abs(t) >= 12)
            transpose += "<octave-change>" + number(-t / 12) + "</octave-change>";
        line(out, 8, transpose + "</transpose>");
    }
    line(out, 6, "</attributes>");
    return out;
}

std::string MusicXMLExport::directionsAbove(const Score& score, ScoreTicks measureStart) {
    std::string out;
    const ScoreTicks end = measureStart + ScoreTicks(barLength(score));
    // The end is excluded, so a mark exactly on a barline belongs to the measure that begins there
    // and is not written twice.
    auto inMeasure = [&](ScoreTicks tick) { return measureStart <= tick && tick < end; };
    for (const RehearsalMark& r : score.texts.rehearsals) {
        if (!inMeasure(r.tick)) continue;
        line(out, 6,
             R"(<direction placement="above"><direction-type><rehearsal enclosure="square">)" +
                 escaped(r.text) + "</rehearsal></direction-type>" +
                 offsetPiece(r.tick, measureStart) + "</direction>");
    }
    for (const TempoMark& t : tempoList(score)) {
        // A direction needs a direction-type: a mark with nothing to show is left out.
        if (!inMeasure(t.tick) || (t.text.empty() && t.bpm <= QuarterBPM(0))) continue;
        // A mark can show its words, its metronome figure or both. The sound element, which sets
        // the playback tempo, comes after the offset as the format's order demands, and is left
        // out when there is no positive tempo.
        std::string direction = R"(<direction placement="above">)";
        if (!t.text.empty())
            direction += R"(<direction-type><words font-weight="bold">)" + escaped(t.text) +
                         "</words></direction-type>";
        if (t.bpm > QuarterBPM(0))
            direction += "<direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>" +
                         number(t.bpm.value()) + "</per-minute></metronome></direction-type>";
        direction += offsetPiece(t.tick, measureStart);
        if (t.bpm > QuarterBPM(0)) direction += "<sound tempo=\"" + number(t.bpm.value()) + "\"/>";
        line(out, 6, direction + "</direction>");
    }
    for (const ChordSymbolMark& c : score.texts.chords)
        if (inMeasure(c.tick)) line(out, 6, harmony(c.name, offsetPiece(c.tick, measureStart)));
    return out;
}

// The syllable's own kind tells whether the word goes on after it, and afterHyphen whether it
// began before. Three syllables marked hyphen, hyphen, single therefore come out as begin, middle
// and end, and a lone word as single.
std::string MusicXMLExport::lyric(const LyricMark& mark, bool afterHyphen) {
    const char* syllabic = "single";
    switch (mark.syllabic) {
        case LyricSyllabic::single:
        case LyricSyllabic::extend:
            syllabic = afterHyphen ? "end" : "single";
            break;
        case LyricSyllabic::hyphen:
            syllabic = afterHyphen ? "middle" : "begin";
            break;
    }
    return "<lyric number=\"" + number(mark.verse) + "\"><syllabic>" + syllabic +
           "</syllabic><text>" + escaped(mark.text) + "</text>" +
           (mark.syllabic == LyricSyllabic::extend ? "<extend/>" : "") + "</lyric>";
}

namespace {

// The marks and texts of a part by staff and tick, so that each event finds its own
// without reading every list; each entry list keeps the order of the score's lists.
class PartIndex {
  public:
    using At = std::pair<std::int64_t, std::int64_t>;  // staff, tick

    // The maps hold pointers into the score's lists, so the score must outlive the index and its
    // lists must not change meanwhile.
    explicit PartIndex(const Score& score) {
        const ScoreMarks& marks = score.marks;
        for (const DynamicMark& d : marks.dynamics)
            dynamics_[{d.staff, d.tick.value()}].push_back(&d);
        for (const HairpinMark& h : marks.hairpins) {
            hairpins_[{h.staff, h.end.value()}].push_back(&h);
            // A hairpin is filed under both of its ticks, but only once when they are the same.
            // writeDirectionsBelow tests both ends of each entry it finds, so a second entry would
            // write everything twice. Slurs are filed the same way for notationsOf.
            if (h.start != h.end) hairpins_[{h.staff, h.start.value()}].push_back(&h);
        }
        for (const SlurMark& sl : marks.slurs) {
            slurs_[{sl.staff, sl.end.value()}].push_back(&sl);
            if (sl.start != sl.end) slurs_[{sl.staff, sl.start.value()}].push_back(&sl);
        }
        // The first articulation mark for a staff and tick stays; a later one for the same place
        // is ignored.
        for (const ArticulationMark& a : marks.articulations)
            articulations_.try_emplace({a.staff, a.tick.value()}, &a);
        for (const StaffTextMark& t : score.texts.staffTexts)
            staffTexts_[{t.staff, t.tick.value()}].push_back(&t);
        indexLyrics(score.texts.lyrics);
    }

    template <class T>
    static const std::vector<const T*>& at(const std::map<At, std::vector<const T*>>& map,
                                           std::int64_t staff, ScoreTicks tick) {
        // The shared empty list lets a missing key return a reference as well, so callers can loop
        // over the result without a test.
        static const std::vector<const T*> none;
        const auto found = map.find({staff, tick.value()});
        return found == map.end() ? none : found->second;
    }
    const std::vector<const DynamicMark*>& dynamics(std::int64_t s, ScoreTicks t) const {
        return at(dynamics_, s, t);
    }
    const std::vector<const HairpinMark*>& hairpins(std::int64_t s, ScoreTicks t) const {
        return at(hairpins_, s, t);
    }
    const std::vector<const SlurMark*>& slurs(std::int64_t s, ScoreTicks t) const {
        return at(slurs_, s, t);
    }
    const std::vector<const StaffTextMark*>& staffTexts(std::int64_t s, ScoreTicks t) const {
        return at(staffTexts_, s, t);
    }
    const ArticulationMark* articulation(std::int64_t s, ScoreTicks t) const {
        const auto found = articulations_.find({s, t.value()});
        return found == articulations_.end() ? nullptr : found->second;
    }
    // The lyrics of a note by verse, each with whether its verse's previous syllable is
    // a hyphen syllable.
    const std::vector<std::pair<const LyricMark*, bool>>& lyrics(std::int64_t s,
                                                                 ScoreTicks t) const {
        static const std::vector<std::pair<const LyricMark*, bool>> none;
        const auto found = lyrics_.find({s, t.value()});
        return found == lyrics_.end() ? none : found->second;
    }

  private:
    // The previous syllable of a lyric is the last one in list order of its staff and
    // verse with an earlier tick.
    void indexLyrics(const std::vector<LyricMark>& lyrics) {
        std::map<At, std::vector<std::size_t>> lines;  // staff and verse to list indices
        for (std::size_t i = 0; i < lyrics.size(); ++i)
            lines[{lyrics[i].staff, lyrics[i].verse}].push_back(i);
        for (auto& [key, indices] : lines) {
            std::vector<std::size_t> byTick = indices;
            std::stable_sort(byTick.begin(), byTick.end(), [&](std::size_t a, std::size_t b) {
                return lyrics[a].tick < lyrics[b].tick;
            });
            // Together with byTick this answers "which of the earlier syllables comes last in the
            // list" without a search per syllable. Take ticks 48, 0, 96 at list places 0, 1, 2:
            // byTick is 1, 0, 2 and latest is 1, 1, 2. The syllable at tick 96 has two earlier
            // ones, so it reads latest[1] and gets place 1.
            std::vector<std::size_t> latest(byTick.size());  // the latest list index so far
            for (std::size_t k = 0; k < byTick.size(); ++k)
                latest[k] = k == 0 ? byTick[k] : std::max(latest[k - 1], byTick[k]);
            for (std::size_t i : indices) {
                // Counts the syllables with a strictly smaller tick, so those at the same tick
                // never count as previous ones. A count of 0 means that the line starts here, and
                // nothing is looked up.
                const auto earlier = static_cast<std::size_t>(
                    std::lower_bound(
                        byTick.begin(), byTick.end(), lyrics[i].tick,
                        [&](std::size_t a, ScoreTicks t) { return lyrics[a].tick < t; }) -
                    byTick.begin());
                const bool afterHyphen =
                    earlier > 0 && lyrics[latest[earlier - 1]].syllabic == LyricSyllabic::hyphen;
                lyrics_[{lyrics[i].staff, lyrics[i].tick.value()}].push_back(
                    {&lyrics[i], afterHyphen});
            }
        }
        for (auto& [key, list] : lyrics_)
            std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
                // Pointers into one list compare in list order, so syllables of the same verse
                // keep the order they have in the score.
                return a.first->verse < b.first->verse ||
                       (a.first->verse == b.first->verse && a.first < b.first);
            });
    }

    std::map<At, std::vector<const DynamicMark*>> dynamics_;
    std::map<At, std::vector<const HairpinMark*>> hairpins_;
    std::map<At, std::vector<const SlurMark*>> slurs_;
    std::map<At, const ArticulationMark*> articulations_;
    std::map<At, std::vector<const StaffTextMark*>> staffTexts_;
    std::map<At, std::vector<std::pair<const LyricMark*, bool>>> lyrics_;
};

// Left open on purpose: each user adds the staff element, if any, and the closing tag.
const std::string wedgeStop =
    R"(<direction placement="below"><direction-type><wedge type="stop"/></direction-type>)";

std::string writeDirectionsBelow(const Score& score, const PartIndex& index, std::int64_t staff,
                                 ScoreTicks tick) {
    std::string out;
    const std::string staffText = staffPiece(score, staff);
    // The dynamic's enum name becomes the element's name, so it has to be a word the format knows;
    // renaming an enumerator changes the output.
    for (const DynamicMark* d : index.dynamics(staff, tick)) {
        line(out, 6,
             R"(<direction placement="below"><direction-type><dynamics><)" +
                 std::string(enumName(d->dynamic)) + "/></dynamics></direction-type>" + staffText +
                 "</direction>");
    }
    for (const HairpinMark* h : index.hairpins(staff, tick)) {
        // The stop comes before the start within one entry, and entries follow the order of the
        // score's hairpin list. No offset is written, because part calls this right before the
        // note at that tick.
        if (h->end == tick) line(out, 6, wedgeStop + staffText + "</direction>");
        if (h->start == tick)
            line(out, 6,
                 R"(<direction placement="below"><direction-type><wedge type=")" +
                     std::string(h->kind == HairpinKind::cresc ? "crescendo" : "diminuendo") +
                     R"("/></direction-type>)" + staffText + "</direction>");
    }
    for (const StaffTextMark* t : index.staffTexts(staff, tick)) {
        line(out, 6,
             R"(<direction placement="above"><direction-type><words font-style="italic">)" +
                 MusicXMLExport::escaped(t->text) + "</words></direction-type>" + staffText +
                 "</direction>");
    }
    return out;
}

std::string notationsOf(const PartIndex& index, std::int64_t staff, ScoreTicks tick, bool first,
                        bool tiedFrom, bool tiedTo) {
    std::string out;
    // Ties concern each head of a chord, so they are written for all of them. Slurs, articulations
    // and the fermata belong to the chord as a whole and go on its first note only; repeated on
    // each head they would count several times.
    if (tiedFrom) out += R"(<tied type="stop"/>)";
    if (tiedTo) out += R"(<tied type="start"/>)";
    if (first) {
        for (const SlurMark* s : index.slurs(staff, tick)) {
            if (s->end == tick) out += R"(<slur type="stop"/>)";
            if (s->start == tick) out += R"(<slur type="start"/>)";
        }
        if (const ArticulationMark* mark = index.articulation(staff, tick)) {
            std::string articulations;
            for (Articulation a : mark->articulations) {
                switch (a) {
                    case Articulation::staccato:
                        articulations += "<staccato/>";
                        break;
                    case Articulation::staccatissimo:
                        articulations += "<staccatissimo/>";
                        break;
                    case Articulation::tenuto:
                        articulations += "<tenuto/>";
                        break;
                    case Articulation::accent:
                        articulations += "<accent/>";
                        break;
                    case Articulation::marcato:
                        articulations += R"(<strong-accent type="up"/>)";
                        break;
                    // The fermata is no articulation in the format but stands beside that element,
                    // so it is passed over here and added after the group.
                    case Articulation::fermata:
                        break;
                }
            }
            if (!articulations.empty())
                out += "<articulations>" + articulations + "</articulations>";
            if (mark->contains(Articulation::fermata)) out += R"(<fermata type="upright"/>)";
        }
    }
    return out.empty() ? out : "<notations>" + out + "</notations>";
}

std::string lyricsOf(const PartIndex& index, std::int64_t staff, ScoreTicks tick) {
    std::string out;
    for (const auto& [lyric, afterHyphen] : index.lyrics(staff, tick))
        out += MusicXMLExport::lyric(*lyric, afterHyphen);
    return out;
}

// Hairpins whose end falls where no event of their staff begins, by staff and the tick of
// the next event, or the part's end (-1) when none follows: their stops are written there,
// so that no wedge is left open.
std::map<PartIndex::At, std::vector<const HairpinMark*>> lateStops(const Score& score,
                                                                   std::int64_t bar,
                                                                   std::int64_t measureCount) {
    std::map<PartIndex::At, std::vector<const HairpinMark*>> out;
    // Collects the ticks where events begin, counted from the start of the part. Measures past the
    // written count are left out, since no stop could be written there, and a measure without
    // events adds nothing, since part writes its rest without looking for stops.
    std::vector<std::set<std::int64_t>> starts(score.staves.size());
    for (std::size_t s = 0; s < score.staves.size(); ++s)
        for (std::size_t m = 0; m < score.staves[s].size(); ++m)
            if (static_cast<std::int64_t>(m) < measureCount)
                for (const ScoreEvent& e : score.staves[s][m].events)
                    starts[s].insert(static_cast<std::int64_t>(m) * bar + e.start.value());
    for (const HairpinMark& h : score.marks.hairpins) {
        if (h.staff < 0 || static_cast<std::size_t>(h.staff) >= starts.size()) continue;
        const auto& ticks = starts[static_cast<std::size_t>(h.staff)];
        // An end that meets an event exactly is left to writeDirectionsBelow; filing it here too
        // would close the wedge twice. With events at 0 and 96, an end at 72 is filed under 96,
        // and an end at 120 with nothing after it under -1.
        const auto next = ticks.lower_bound(h.end.value());
        if (next != ticks.end() && *next == h.end.value()) continue;
        out[{h.staff, next == ticks.end() ? -1 : *next}].push_back(&h);
    }
    return out;
}

void writeLateStops(std::string& out, const Score& score,
                    const std::map<PartIndex::At, std::vector<const HairpinMark*>>& stops,
                    std::int64_t staff, std::int64_t tick) {
    const auto found = stops.find({staff, tick});
    if (found == stops.end()) return;
    // Only the number of hairpins filed here matters, as a stop carries nothing of the hairpin it
    // closes.
    for (std::size_t i = 0; i < found->second.size(); ++i)
        line(out, 6, wedgeStop + staffPiece(score, staff) + "</direction>");
}

// The setup the score's layout gives a staff: a percussion staff ignores the key and the
// transposition.
ScoreStaffSetup staffSetup(const Score& score, std::size_t staff) {
    ScoreStaffSetup setup;
    const auto clefs = staffClefs(score.clef);
    if (staff < clefs.size()) setup.clef = clefs[staff];
    // Leaves key, shift and spellings at their defaults, so percussion heads are placed by their
    // unshifted pitch.
    if (setup.clef == StaffClef::percussion) return setup;
    setup.key = score.key;
    setup.shift = score.transposition + octaveShift(score.clef);
    setup.spellings = score.spellings;
    return setup;
}

// Writes one line per head, or a single one for a rest. The pieces are joined in the order the
// format prescribes for a note, from chord and pitch through duration, ties, voice, type, dots and
// accidental to staff, notations and lyrics, so a new piece has to be put in at its proper place.
std::string writeNotes(const Score& score, const PartIndex& index, const ScoreEvent& event,
                       const std::vector<SpelledNote>& spelling, std::int64_t staff,
                       ScoreTicks tick, bool tiedFrom) {
    std::string out;
    const std::string duration = "<duration>" + number(event.ticks.value()) + "</duration>";
    const std::string voice = "<voice>" + number(voiceOf(staff)) + "</voice>";
    const std::string staffText = staffPiece(score, staff);
    if (event.isRest()) {
        std::string rest = "<note>";
        rest += event.measureRest ? R"(<rest measure="yes"/>)" : "<rest/>";
        rest += duration + voice;
        // A full-measure rest carries no note type, since its length is that of the bar and need
        // not match any single note value.
        if (!event.measureRest) rest += std::string("<type>") + typeName(event.value) + "</type>";
        line(out, 6, rest + dots(event) + triplet(event) + staffText + "</note>");
        return out;
    }

    const auto clefs = staffClefs(score.clef);
    const bool percussion = static_cast<std::size_t>(staff) < clefs.size() &&
                            clefs[static_cast<std::size_t>(staff)] == StaffClef::percussion;
    const int shift = octaveShift(score.clef);
    for (std::size_t i = 0; i < event.pitches.size() && i < spelling.size(); ++i) {
        const std::int64_t pitch = event.pitches[i];
        const SpelledPitch spelled = spelling[i].spelled;
        const std::string step(1, letterNames[spelled.letter]);
        // The format knows octaves 0 to 9 only; a pitch beyond them is written at the edge.
        const std::string octave = number(std::clamp(spelled.octave - shift / 12, 0, 9));
        std::string note = "<note>";
        // Without this element a reader would place the head after the previous one and move on in
        // time, instead of sounding both together.
        if (i > 0) note += "<chord/>";
        if (percussion) {
            note += "<unpitched><display-step>" + step + "</display-step><display-octave>" +
                    octave + "</display-octave></unpitched>";
        } else {
            note += "<pitch><step>" + step + "</step>";
            if (spelled.alter != 0) note += "<alter>" + number(spelled.alter) + "</alter>";
            note += "<octave>" + octave + "</octave></pitch>";
        }
        note += duration;
        if (tiedFrom) note += R"(<tie type="stop"/>)";
        if (event.tiedToNext) note += R"(<tie type="start"/>)";
        note += voice + "<type>" + typeName(event.value) + "</type>" + dots(event) +
                accidentalPiece(spelling[i].accidental) + triplet(event);
        // The choice of head depends on the event's own pitch, not on the spelled step, which only
        // gives the place on the staff.
        if (percussion && PercussionNotation::crossHeads().contains(static_cast<int>(pitch)))
            note += "<notehead>x</notehead>";
        note += staffText;
        note += notationsOf(index, staff, tick, i == 0, tiedFrom, event.tiedToNext);
        // Words go on the first head of a chord, and only where a tied note begins, so that a held
        // syllable is not written again.
        if (i == 0 && !tiedFrom) note += lyricsOf(index, staff, tick);
        line(out, 6, note + "</note>");
    }
    return out;
}

}  // namespace

std::string MusicXMLExport::directionsBelow(const Score& score, std::int64_t staff,
                                            ScoreTicks tick) {
    // Builds a fresh index of the whole score for this one lookup. part calls writeDirectionsBelow
    // with a shared index instead, which avoids that work for each event.
    return writeDirectionsBelow(score, PartIndex(score), staff, tick);
}

std::string MusicXMLExport::notes(const Score& score, const ScoreEvent& event, std::int64_t staff,
                                  ScoreTicks tick, bool tiedFrom) {
    // Spelled alone, as the first event of its measure, at its own tick.
    ScoreEvent alone = event;
    alone.start = tick;
    // Only this event is known to the spelling, so accidentals earlier in the same bar have no
    // influence on the result. part spells whole staves instead.
    const StaffSpelling spelling({ScoreMeasure{{alone}}},
                                 staffSetup(score, static_cast<std::size_t>(staff)),
                                 ScoreTicks(barLength(score)));
    std::vector<SpelledNote> notes = spelling.notes(0, 0);
    // A note tied over prints no accidental.
    if (tiedFrom)
        for (SpelledNote& note : notes)
            note.accidental.reset();
    // The original event is passed on, not the moved copy, with its real tick beside it for
    // finding marks and lyrics.
    return writeNotes(score, PartIndex(score), event, notes, staff, tick, tiedFrom);
}

std::string MusicXMLExport::part(const Score& score, std::string_view id,
                                 std::int64_t measureCount) {
    std::string out;
    line(out, 2, "<part id=\"" + std::string(id) + "\">");
    const std::int64_t bar = barLength(score);
    const std::size_t staves = writtenStaves(score);
    const PartIndex partIndex(score);
    std::vector<StaffSpelling> spellings;
    // Each staff is spelled once as a whole, before any measure is written; the loop below reads
    // the result by measure and event.
    for (std::size_t s = 0; s < staves; ++s)
        spellings.emplace_back(score.staves[s], staffSetup(score, s), ScoreTicks(bar));
    const auto stops = lateStops(score, bar, measureCount);
    // At least one measure is written even for a count of 0, because the first one carries the
    // attributes. A measure's start is a plain multiple of the bar, which holds because one time
    // signature covers the whole score.
    for (std::int64_t m = 0; m < std::max<std::int64_t>(measureCount, 1); ++m) {
        const ScoreTicks start = ScoreTicks(m * bar);
        line(out, 4, "<measure number=\"" + number(m + 1) + "\">");
        if (m == 0) out += attributes(score);
        out += directionsAbove(score, start);
        for (std::size_t s = 0; s < staves; ++s) {
            const auto staff = static_cast<std::int64_t>(s);
            // After a staff the position stands at the end of the bar and has to go back before
            // the next staff begins. The step is always a full bar, so the events of a measure
            // must fill it without gaps; in 4/4 they add up to 192 and the step is 192.
            if (s > 0) line(out, 6, "<backup><duration>" + number(bar) + "</duration></backup>");
            const auto& measures = score.staves[s];
            const auto index = static_cast<std::size_t>(m);
            const StaffSpelling& spelling = spellings[s];
            // Covers both a staff that ends before the others and a measure without events. Each
            // gets a rest of one bar, which also keeps the backup before the next staff correct.
            if (index >= measures.size() || measures[index].events.empty()) {
                line(out, 6,
                     "<note><rest measure=\"yes\"/><duration>" + number(bar) +
                         "</duration><voice>" + number(voiceOf(staff)) + "</voice>" +
                         staffPiece(score, staff) + "</note>");
            } else {
                const auto& events = measures[index].events;
                for (std::size_t i = 0; i < events.size(); ++i) {
                    const ScoreTicks tick = start + events[i].start;
                    // Overdue stops come first, so that an old wedge is closed before the
                    // directions of this tick can open a new one.
                    writeLateStops(out, score, stops, staff, tick.value());
                    out += writeDirectionsBelow(score, partIndex, staff, tick);
                    out += writeNotes(score, partIndex, events[i], spelling.notes(index, i), staff,
                                      tick, tiedFromPrevious(measures, index, i));
                }
            }
            // Closes hairpins with no later event to hold their stop. They follow the staff's last
            // note and still come before the backup of the next staff and the final barline.
            if (m + 1 == measureCount) writeLateStops(out, score, stops, staff, -1);
        }
        if (m + 1 == measureCount)
            line(out, 6,
                 R"(<barline location="right"><bar-style>light-heavy</bar-style></barline>)");
        line(out, 4, "</measure>");
    }
    line(out, 2, "</part>");
    return out;
}

}  // namespace cadrillo
