/*
 * Carries one editor action as a plain value that can be built, passed on and compared. Actions
 * with details have a small struct each, the rest share one enum, and a variant holds whichever
 * applies. Callers build commands through the static functions, and the receiver branches on the
 * alternative held.
 */
#pragma once

// One action of the notation editor (toolbar, keys, clicks, the Markings menu), carried
// out on a part by PartScoreEditing::runScoreCommand.

#include <variant>

#include "core/score/NoteValue.h"
#include "core/score/ScoreMarks.h"
#include "core/score/ScorePage.h"

namespace cadrillo {

struct ScoreCommand {
    // A letter 0 to 6 (C to B); with `chord`, added to the selected chord.
    struct Letter {
        // Counts scale steps, not semitones, so 2 is E. The range isn't checked here; whoever
        // builds the command keeps to it.
        int letter = 0;
        bool chord = false;
        friend bool operator==(const Letter&, const Letter&) = default;
    };
    struct Length {
        NoteValue value = NoteValue::quarter;
        friend bool operator==(const Length&, const Length&) = default;
    };
    struct Transpose {
        // Signed, so one case serves both directions.
        int semitones = 0;
        friend bool operator==(const Transpose&, const Transpose&) = default;
    };
    struct Spell {
        bool up = true;
        friend bool operator==(const Spell&, const Spell&) = default;
    };
    struct Step {
        bool forward = true;
        friend bool operator==(const Step&, const Step&) = default;
    };
    struct Click {
        // Held by value, so the command keeps its own copy of what was clicked.
        ScoreTarget target;
        bool adding = false;
        friend bool operator==(const Click&, const Click&) = default;
    };
    struct SetArticulation {
        Articulation articulation = Articulation::staccato;
        friend bool operator==(const SetArticulation&, const SetArticulation&) = default;
    };
    struct SetDynamic {
        Dynamic dynamic = Dynamic::mf;
        friend bool operator==(const SetDynamic&, const SetDynamic&) = default;
    };
    struct Hairpin {
        HairpinKind kind = HairpinKind::cresc;
        friend bool operator==(const Hairpin&, const Hairpin&) = default;
    };
    // The cases without a payload.
    enum class Plain {
        dot,
        triplet,
        tie,
        rest,
        deleteSelection,
        toggleWriting,
        stopWriting,
        slur,
        clearMarkings
    };

    // The alternative's type is part of the meaning: Spell and Step both hold one true, yet differ
    // as commands. A default-made command holds the first alternative, Letter 0, which is a C and
    // not an empty action. A new alternative has to be handled wherever this variant is read.
    std::variant<Letter, Length, Transpose, Spell, Step, Click, SetArticulation, SetDynamic,
                 Hairpin, Plain>
        value;

    // These name the payload type in the braces, which picks the variant's alternative without any
    // conversion between payloads.
    static ScoreCommand letter(int n, bool chord = false) { return {Letter{n, chord}}; }
    static ScoreCommand length(NoteValue v) { return {Length{v}}; }
    static ScoreCommand transpose(int n) { return {Transpose{n}}; }
    static ScoreCommand spell(bool up) { return {Spell{up}}; }
    static ScoreCommand step(bool forward) { return {Step{forward}}; }
    static ScoreCommand click(ScoreTarget target, bool adding = false) {
        return {Click{std::move(target), adding}};
    }
    static ScoreCommand articulation(Articulation a) { return {SetArticulation{a}}; }
    static ScoreCommand dynamic(Dynamic d) { return {SetDynamic{d}}; }
    static ScoreCommand hairpin(HairpinKind kind) { return {Hairpin{kind}}; }
    static ScoreCommand dot() { return {Plain::dot}; }
    static ScoreCommand triplet() { return {Plain::triplet}; }
    static ScoreCommand tie() { return {Plain::tie}; }
    static ScoreCommand rest() { return {Plain::rest}; }
    static ScoreCommand deleteSelection() { return {Plain::deleteSelection}; }
    static ScoreCommand toggleWriting() { return {Plain::toggleWriting}; }
    static ScoreCommand stopWriting() { return {Plain::stopWriting}; }
    static ScoreCommand slur() { return {Plain::slur}; }
    static ScoreCommand clearMarkings() { return {Plain::clearMarkings}; }

    // Equal means the same alternative with equal contents. It compiles only while each payload
    // can be compared, which is why the structs above declare their own operator.
    friend bool operator==(const ScoreCommand&, const ScoreCommand&) = default;
};

}  // namespace cadrillo
