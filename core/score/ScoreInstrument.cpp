/*
 * Holds the fixed list of instruments and answers how the music of each is written. The list is
 * searched by id; forPreset turns a preset into an id and goes through the same search, so both
 * return a copy or nothing. writtenShift and writtenKey belong together: a caller has to pass both
 * the same concertPitch, or the notes and the key signature would disagree.
 */
#include "core/score/ScoreInstrument.h"

#include <algorithm>
#include <utility>

namespace cadrillo {

// The list is a local static, built on the first call and kept until the program ends, so the
// returned reference stays valid.
const std::vector<ScoreInstrument>& ScoreInstrument::all() {
    using C = ScoreClef;
    using F = InstrumentFamily;
    // The two numbers are the semitones written above the sound and the fifths added to the key.
    // They have to describe one interval: seven semitones per fifth must match the first number up
    // to whole octaves. Three fifths are 21, which fits the baritone sax's 21 and the alto sax's
    // 9. Instruments that shift by octaves alone, such as the glockenspiel, have 0 fifths.
    static const std::vector<ScoreInstrument> instruments{
        {"trumpetBb", "Trumpet in B\u266D", C::treble, 2, 2, F::brass},
        {"cornetBb", "Cornet in B\u266D", C::treble, 2, 2, F::brass},
        {"flugelhornBb", "Flugelhorn in B\u266D", C::treble, 2, 2, F::brass},
        {"piccoloTrumpetA", "Piccolo Trumpet in A", C::treble, -9, -3, F::brass},
        {"hornF", "Horn in F", C::treble, 7, 1, F::brass},
        {"mellophoneF", "Mellophone in F", C::treble, 7, 1, F::brass},
        {"trombone", "Trombone", C::bass, 0, 0, F::brass},
        {"bassTrombone", "Bass Trombone", C::bass, 0, 0, F::brass},
        {"baritoneTC", "Baritone T.C. in B\u266D", C::treble, 14, 2, F::brass},
        {"euphonium", "Euphonium", C::bass, 0, 0, F::brass},
        {"euphoniumTC", "Euphonium T.C. in B\u266D", C::treble, 14, 2, F::brass},
        {"tuba", "Tuba", C::bass, 0, 0, F::brass},
        {"sousaphone", "Sousaphone", C::bass, 0, 0, F::brass},
        {"piccolo", "Piccolo", C::treble, -12, 0, F::woodwinds},
        {"flute", "Flute", C::treble, 0, 0, F::woodwinds},
        {"altoFluteG", "Alto Flute in G", C::treble, 5, -1, F::woodwinds},
        {"oboe", "Oboe", C::treble, 0, 0, F::woodwinds},
        {"englishHornF", "English Horn in F", C::treble, 7, 1, F::woodwinds},
        {"clarinetEb", "E\u266D Clarinet", C::treble, -3, 3, F::woodwinds},
        {"clarinetBb", "Clarinet in B\u266D", C::treble, 2, 2, F::woodwinds},
        {"clarinetA", "Clarinet in A", C::treble, 3, -3, F::woodwinds},
        {"bassClarinetBb", "Bass Clarinet in B\u266D", C::treble, 14, 2, F::woodwinds},
        {"bassoon", "Bassoon", C::bass, 0, 0, F::woodwinds},
        {"sopranoSaxBb", "Soprano Sax in B\u266D", C::treble, 2, 2, F::woodwinds},
        {"altoSaxEb", "Alto Sax in E\u266D", C::treble, 9, 3, F::woodwinds},
        {"tenorSaxBb", "Tenor Sax in B\u266D", C::treble, 14, 2, F::woodwinds},
        {"baritoneSaxEb", "Baritone Sax in E\u266D", C::treble, 21, 3, F::woodwinds},
        {"glockenspiel", "Glockenspiel", C::treble, -24, 0, F::mallets},
        {"xylophone", "Xylophone", C::treble, -12, 0, F::mallets},
        {"marimba", "Marimba", C::grand, 0, 0, F::mallets},
        {"vibraphone", "Vibraphone", C::treble, 0, 0, F::mallets},
        {"tubularBells", "Tubular Bells", C::treble, 0, 0, F::mallets},
        {"celesta", "Celesta", C::grand, -12, 0, F::mallets},
        {"timpani", "Timpani", C::bass, 0, 0, F::mallets},
        {"violin", "Violin", C::treble, 0, 0, F::strings},
        {"viola", "Viola", C::alto, 0, 0, F::strings},
        {"cello", "Cello", C::bass, 0, 0, F::strings},
        {"doubleBass", "Double Bass", C::bassGuitar, 0, 0, F::strings},
        {"harp", "Harp", C::grand, 0, 0, F::strings},
    };
    return instruments;
}

std::optional<ScoreInstrument> ScoreInstrument::withID(std::string_view id) {
    const auto& list = all();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const ScoreInstrument& i) { return i.id == id; });
    if (found == list.end()) return std::nullopt;
    return *found;
}

std::optional<ScoreInstrument> ScoreInstrument::forPreset(InstrumentPreset preset) {
    using P = InstrumentPreset;
    // Each id has to match one in all() exactly, or its preset would silently get no instrument.
    static constexpr std::pair<InstrumentPreset, std::string_view> instrumentOf[] = {
        {P::trumpet, "trumpetBb"},
        {P::trombone, "trombone"},
        {P::tuba, "tuba"},
        {P::frenchHorn, "hornF"},
        {P::piccolo, "piccolo"},
        {P::flute, "flute"},
        {P::oboe, "oboe"},
        {P::clarinet, "clarinetBb"},
        {P::bassoon, "bassoon"},
        {P::altoSax, "altoSaxEb"},
        {P::tenorSax, "tenorSaxBb"},
        {P::baritoneSax, "baritoneSaxEb"},
        {P::glockenspiel, "glockenspiel"},
        {P::xylophone, "xylophone"},
        {P::marimba, "marimba"},
        {P::vibraphone, "vibraphone"},
        {P::tubularBells, "tubularBells"},
        {P::timpani, "timpani"},
        {P::celesta, "celesta"},
        {P::violin, "violin"},
        {P::viola, "viola"},
        {P::cello, "cello"},
        {P::harp, "harp"}};
    for (const auto& [p, id] : instrumentOf)
        if (p == preset) return withID(id);
    return std::nullopt;
}

int ScoreInstrument::writtenShift(bool concertPitch) const {
    // Integer division drops the part of an octave and keeps the whole ones: 14 and 21 both become
    // 12, and -9 becomes 0, since division truncates toward zero.
    return concertPitch ? semitones / 12 * 12 : semitones;
}

KeySignature ScoreInstrument::writtenKey(const KeySignature& key, bool concertPitch) const {
    // The octaves that writtenShift keeps at concert pitch do not alter a key, so it passes
    // through unchanged. Otherwise the alto sax's 3 fifths turn C major into A major.
    return concertPitch ? key : key.addingFifths(fifths);
}

}  // namespace cadrillo
