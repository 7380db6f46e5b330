/*
 * Writes one tab part as MusicXML text by appending to a single string, measure by measure. The
 * beats are first gathered into one flat list in written order, and a running index into it lets
 * each note look at the same string in the beat before and after, across barlines. Ties, slides
 * and legato marks are derived from those looks, so the index must advance by one for each beat,
 * silent measures included. Elements are appended in the order the MusicXML schema expects, which
 * makes the order of the statements part of the format.
 */
#include "core/tabs/TabMusicXML.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "core/score/KeySignature.h"
#include "core/score/MusicXMLHarmony.h"
#include "core/score/Speller.h"

namespace cadrillo::TabMusicXML {

namespace {

using MusicXMLExport::escaped;

// Every beat of the part in reading order, for the looks at the beat before and after.
struct Neighbours {
    // Points into the part's own beats, so the part must stay alive and unchanged while this is
    // used.
    std::vector<const TabBeat*> beats;

    // An index past the last beat gives null, which lets after be called on the final beat.
    const TabNote* note(std::size_t flat, int string) const {
        return flat < beats.size() ? beats[flat]->note(string) : nullptr;
    }
    const TabNote* before(std::size_t flat, int string) const {
        return flat > 0 ? note(flat - 1, string) : nullptr;
    }
    const TabNote* after(std::size_t flat, int string) const { return note(flat + 1, string); }
};

std::string pitchText(const SpelledPitch& p, std::string_view stepElement,
                      std::string_view alterElement, std::string_view octaveElement) {
    std::string out;
    const auto element = [&](std::string_view name, const std::string& value) {
        out += "<";
        out += name;
        out += ">" + value + "</";
        out += name;
        out += ">";
    };
    element(stepElement, std::string(1, letterNames[p.letter]));
    // A natural gets no alter element; a sharp writes 1 and a flat -1.
    if (p.alter != 0) element(alterElement, std::to_string(p.alter));
    element(octaveElement, std::to_string(p.octave));
    return out;
}

std::string typeGroup(const TabDuration& d) {
    std::string out = "<voice>1</voice><type>" + std::string(typeName(d.value)) + "</type>";
    if (d.dotted) out += "<dot/>";
    // Three notes in the time of two. The tick duration is written separately, so this only tells
    // a reader how to notate it.
    if (d.triplet)
        out +=
            "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes>"
            "</time-modification>";
    return out;
}

void attributes(std::string& out, const TabPart& part, const TimeSignature& meter, int fifths) {
    out += "      <attributes>\n";
    // 960 divisions a quarter note equal the tick scale of 3840 a whole note, so tick counts are
    // written as durations without conversion.
    out += "        <divisions>960</divisions>\n";
    out += "        <key><fifths>" + std::to_string(fifths) + "</fifths></key>\n";
    out += "        <time><beats>" + std::to_string(meter.beats) + "</beats><beat-type>" +
           std::to_string(meter.unit) + "</beat-type></time>\n";
    out += "        <clef><sign>TAB</sign><line>5</line></clef>\n";
    out += "        <staff-details><staff-lines>" + std::to_string(part.stringCount()) +
           "</staff-lines>";
    // The open strings are spelled against C major and not the piece's key, so the tuning reads
    // the same in every key.
    const KeySignature cMajor(0, false);
    for (std::size_t i = 0; i < part.tuning().notes.size(); ++i) {
        out += "<staff-tuning line=\"" + std::to_string(i + 1) + "\">";
        out += pitchText(Speller::spell(part.tuning().notes[i], cMajor), "tuning-step",
                         "tuning-alter", "tuning-octave");
        out += "</staff-tuning>";
    }
    if (part.capo() > 0) out += "<capo>" + std::to_string(part.capo()) + "</capo>";
    out += "</staff-details>\n";
    out += "      </attributes>\n";
}

void noteLine(std::string& out, const TabPart& part, const TabNote& note, const TabDuration& d,
              bool chord, std::size_t flat, const Neighbours& n, const KeySignature& key) {
    // The string must exist in the tuning, as openNote is dereferenced unchecked; beatLines
    // filters for that. An open string of 64 with capo 2 and fret 3 gives 69.
    const int pitch = *part.openNote(note.string) + part.capo() + note.fret;
    const TabNote* before = n.before(flat, note.string);
    const TabNote* after = n.after(flat, note.string);
    // Only the continuing note stores the tie, so the start of one is found by looking at the next
    // beat.
    const bool tieStart = after && after->tied;

    out += "      <note>";
    // Marks a note that sounds together with the one before it, so the first note of a beat must
    // go without it.
    if (chord) out += "<chord/>";
    out += "<pitch>" + pitchText(Speller::spell(pitch, key), "step", "alter", "octave") +
           "</pitch><duration>" + std::to_string(d.ticks().value()) + "</duration>";
    if (note.tied) out += "<tie type=\"stop\"/>";
    if (tieStart) out += "<tie type=\"start\"/>";
    out += typeGroup(d);
    // Dead wins over ghost when a note has both, as only one notehead is written.
    if (note.has(TabTechnique::dead)) {
        out += "<notehead>x</notehead>";
    } else if (note.has(TabTechnique::ghost)) {
        out += "<notehead parentheses=\"yes\">normal</notehead>";
    }
    out += "<notations>";
    if (note.tied) out += "<tied type=\"stop\"/>";
    if (tieStart) out += "<tied type=\"start\"/>";
    if (before && before->has(TabTechnique::slide)) out += "<slide type=\"stop\"/>";
    // A start is written only when the next beat has a note on this string. That note then writes
    // the stop through its look back, so the two come in pairs.
    if (note.has(TabTechnique::slide) && after) out += "<slide type=\"start\"/>";
    if (note.has(TabTechnique::vibrato))
        out += "<ornaments><wavy-line type=\"start\"/><wavy-line type=\"stop\"/></ornaments>";
    out += "<technical><string>" + std::to_string(note.string) + "</string><fret>" +
           std::to_string(note.fret) + "</fret>";
    if (before && before->has(TabTechnique::legato)) out += "<hammer-on type=\"stop\"/>";
    // From fret 7 to 5 the text is P; from 5 to 7, or to the same fret, it is H.
    if (note.has(TabTechnique::legato) && after)
        out += std::string("<hammer-on type=\"start\">") + (after->fret < note.fret ? "P" : "H") +
               "</hammer-on>";
    if (const auto bend = note.bend()) {
        out += "<bend><bend-alter>";
        // The amount is in semitones: 1 for a half bend, 2 for a full bend and for a bend with
        // release.
        out += *bend == TabTechnique::bendHalf ? "1" : "2";
        out += "</bend-alter>";
        if (*bend == TabTechnique::bendRelease) out += "<release/>";
        out += "</bend>";
    }
    if (note.has(TabTechnique::harmonic)) out += "<harmonic><natural/></harmonic>";
    if (note.has(TabTechnique::tap)) out += "<tap/>";
    out += "</technical></notations></note>\n";
}

void beatLines(std::string& out, const TabPart& part, const TabBeat& beat, std::size_t flat,
               const Neighbours& n, const KeySignature& key) {
    // Harmony and directions apply at the current position in the measure, so they must come
    // before the notes that move it on.
    if (beat.chord) out += "      " + MusicXMLExport::harmony(*beat.chord) + "\n";
    for (auto e : beat.effects)
        out += std::string("      <direction placement=\"above\"><direction-type><words>") +
               (e == TabBeatEffect::palmMute ? "P.M." : "let ring") +
               "</words></direction-type></direction>\n";
    std::vector<const TabNote*> playable;
    for (const auto& note : beat.notes)
        if (part.hasString(note.string)) playable.push_back(&note);
    // The highest string number, the lowest-sounding string, comes first and becomes the note the
    // others are chorded to.
    std::stable_sort(playable.begin(), playable.end(),
                     [](const TabNote* a, const TabNote* b) { return a->string > b->string; });
    // Notes on strings missing from the tuning may have been dropped above; the rest still takes
    // up the beat's time.
    if (playable.empty()) {
        out += "      <note><rest/><duration>" + std::to_string(beat.duration.ticks().value()) +
               "</duration>" + typeGroup(beat.duration) + "</note>\n";
        return;
    }
    for (std::size_t i = 0; i < playable.size(); ++i)
        noteLine(out, part, *playable[i], beat.duration, i > 0, flat, n, key);
}

}  // namespace

std::string_view typeName(int value) {
    switch (value) {
        case 1:
            return "whole";
        case 2:
            return "half";
        case 4:
            return "quarter";
        case 8:
            return "eighth";
        case 16:
            return "16th";
        case 32:
            return "32nd";
        default:
            return "64th";
    }
}

std::string document(const TabPart& part, const std::string& title, std::int64_t beats,
                     std::int64_t unit, int fifths, bool minor) {
    // The meter is made valid before anything is written, so the time signature and the length of
    // a silent bar agree.
    const TimeSignature meter = tabMeter({beats, unit});
    const KeySignature key(fifths, minor);
    // This walk must visit the beats in the same order as the writing loop below, since flat is
    // used as an index into it.
    Neighbours neighbours;
    for (const auto& m : part.measures)
        for (const auto& b : m.beats)
            neighbours.beats.push_back(&b);

    std::string out;
    out.reserve(512 + part.measures.size() * 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n";
    out += "<score-partwise version=\"4.0\">\n";
    out += "  <work><work-title>" + escaped(title) + "</work-title></work>\n";
    out +=
        "  <identification><encoding><software>Cadrillo</software></encoding></identification>\n";
    out += "  <part-list><score-part id=\"P1\"><part-name>" + escaped(part.title) +
           "</part-name></score-part></part-list>\n";
    out += "  <part id=\"P1\">\n";
    std::size_t flat = 0;
    // A part holds at least one measure: a tab without any is written as one empty bar.
    const TabMeasure emptyBar;
    const std::size_t measureCount = std::max<std::size_t>(part.measures.size(), 1);
    for (std::size_t i = 0; i < measureCount; ++i) {
        const TabMeasure& m = part.measures.empty() ? emptyBar : part.measures[i];
        out += "    <measure number=\"" + std::to_string(i + 1) + "\">\n";
        if (m.repeatStart)
            out +=
                "      <barline location=\"left\"><bar-style>heavy-light</bar-style>"
                "<repeat direction=\"forward\"/></barline>\n";
        // The attributes stand once, in the first measure, and hold for the whole part. They take
        // the fifths from the key object, which keeps them in range, and not from the argument.
        if (i == 0) attributes(out, part, meter, key.fifths);
        if (m.section)
            out +=
                "      <direction placement=\"above\"><direction-type><rehearsal "
                "enclosure=\"square\">" +
                escaped(*m.section) + "</rehearsal></direction-type></direction>\n";
        // A bar of nothing but plain rests (an empty one too) is one rest of the whole bar,
        // as notation writes it, whatever the rests it was made of add up to.
        const bool silent = std::all_of(m.beats.begin(), m.beats.end(), [](const TabBeat& b) {
            // A rest that carries a chord name or an effect is not plain: it is written beat by
            // beat so that its mark is kept.
            return b.isRest() && !b.chord && b.effects.empty();
        });
        if (silent) {
            // In 3/4 the duration is 2880, three quarters of 960.
            out += "      <note><rest measure=\"yes\"/><duration>" +
                   std::to_string(TabMeasure::fullTicks(meter).value()) +
                   "</duration><voice>1</voice></note>\n";
            // The skipped beats still count; otherwise later notes would look at the wrong
            // neighbours.
            flat += m.beats.size();
        } else {
            for (const auto& beat : m.beats)
                beatLines(out, part, beat, flat++, neighbours, key);
        }
        // A repeat end brings its own closing barline, so the final barline is written only when
        // the last measure has none.
        if (m.repeatEnd) {
            out +=
                "      <barline location=\"right\"><bar-style>light-heavy</bar-style><repeat "
                "direction=\"backward\" times=\"" +
                std::to_string(*m.repeatEnd) + "\"/></barline>\n";
        } else if (i + 1 == measureCount) {
            out +=
                "      <barline location=\"right\"><bar-style>light-heavy</bar-style></barline>\n";
        }
        out += "    </measure>\n";
    }
    out += "  </part>\n";
    out += "</score-partwise>\n";
    return out;
}

}  // namespace cadrillo::TabMusicXML
