// The tab editor's commands: what each asks of the tab editing operations, under which
// undo name.

#include "app/tabs/TabPlayback.h"
#include "app/tabs/TabsModel.h"
#include "core/library/SongNode.h"
#include "core/tabs/TabEditing.h"

namespace cadrillo {

// Commands take one of two roads: move stores a new state directly, and change goes through edit
// with an undo name. Copy, play and the text prompts leave the part as it is and take neither.
void TabsModel::run(const TabCommand& command, const TabPartRef& ref, const SongNode& song,
                    Seconds now) {
    using Kind = TabCommand::Kind;
    const TimeSignature meter = song.meta.timeSignature;
    // Without a state for this part nothing runs, not even undo or play.
    const auto current = state(ref, song);
    if (!current) return;
    // Moves store the cursor and selection only.
    const auto move = [&](const TabState& moved) {
        // The state is normalized before it is stored, and edit is passed by, so a move gets no
        // undo name.
        states_[ref.id] = moved.normalized();
        emit changed();
    };
    // Hands edit the operation, not a finished result, so the operation works on the state edit
    // passes in. The lambdas below capture by reference and must not be kept after run returns.
    const auto change = [&](std::string_view name, const Change& apply) {
        edit(name, ref, song, apply);
    };
    // Each kind has its case and there is no default, so a compiler that warns about switches can
    // point out a newly added kind.
    switch (command.kind) {
        case Kind::digit:
            // The only command that uses the time of the key press.
            return change(TabUndoNames::typeFret, [&](const TabState& s) {
                return TabEditing::typeDigit(s, command.number, now);
            });
        case Kind::technique:
            return change(TabUndoNames::technique(command.technique), [&](const TabState& s) {
                return TabEditing::toggleTechnique(s, command.technique);
            });
        case Kind::effect:
            return change(TabUndoNames::effect(command.effect), [&](const TabState& s) {
                return TabEditing::toggleEffect(s, command.effect);
            });
        case Kind::repeatTimes:
            return change(TabUndoNames::repeatTimes, [&](const TabState& s) {
                return TabEditing::setRepeatTimes(s, command.number);
            });
        case Kind::up:
            // Strings are counted downwards, so up is -1 and down is +1.
            return move(TabEditing::moveString(*current, -1));
        case Kind::down:
            return move(TabEditing::moveString(*current, 1));
        case Kind::left:
            return move(TabEditing::moveBeat(*current, -1, meter));
        // Unlike left, this is a change: a step to the right can add a beat, which has to be
        // undoable.
        case Kind::right:
            return change(TabUndoNames::addBeat,
                          [&](const TabState& s) { return TabEditing::moveBeat(s, 1, meter); });
        case Kind::extendLeft:
            return move(TabEditing::extendSelection(*current, -1));
        case Kind::extendRight:
            return move(TabEditing::extendSelection(*current, 1));
        case Kind::selectAll:
            return move(TabEditing::selectAll(*current));
        case Kind::remove:
            return change(TabUndoNames::deleteItems,
                          [&](const TabState& s) { return TabEditing::remove(s, meter); });
        case Kind::longer:
        case Kind::shorter:
        case Kind::dot:
        case Kind::triplet: {
            // Triplet is what remains after the other three tests, so another kind added to this
            // group needs its own test or it would act as a triplet.
            const TabLengthChange length = command.kind == Kind::longer ? TabLengthChange::longer
                                           : command.kind == Kind::shorter
                                               ? TabLengthChange::shorter
                                           : command.kind == Kind::dot ? TabLengthChange::dot
                                                                       : TabLengthChange::triplet;
            return change(TabUndoNames::changeLength(length),
                          [&](const TabState& s) { return TabEditing::changeLength(s, length); });
        }
        case Kind::rest:
            // Operations that need nothing but the state are passed as they are, without a lambda.
            return change(TabUndoNames::rest, &TabEditing::rest);
        case Kind::tie:
            return change(TabUndoNames::tie, &TabEditing::tie);
        case Kind::insertMeasure:
            return change(TabUndoNames::insertMeasure,
                          [&](const TabState& s) { return TabEditing::insertMeasure(s, meter); });
        case Kind::deleteMeasure:
            return change(TabUndoNames::deleteMeasure,
                          [&](const TabState& s) { return TabEditing::deleteMeasure(s, meter); });
        case Kind::copy:
            // The part stays the same, but the clipboard does not, so changed is still emitted.
            clipboard_ = TabEditing::copy(*current);
            emit changed();
            return;
        case Kind::cut:
            // The clipboard is filled from the state before the cut. TabEditing::cut returns a
            // pair, of which the new state is used here.
            clipboard_ = TabEditing::copy(*current);
            return change(TabUndoNames::cut,
                          [&](const TabState& s) { return TabEditing::cut(s, meter).first; });
        case Kind::paste: {
            // Leaves before edit, so pasting nothing makes no undo step.
            if (!clipboard_ || clipboard_->empty()) return;
            // A copy of its own keeps the clip the same for the whole edit, whatever happens to
            // clipboard_.
            const TabClip clip = *clipboard_;
            return change(TabUndoNames::paste,
                          [&](const TabState& s) { return TabEditing::paste(s, clip); });
        }
        case Kind::duplicate:
            // Does not touch clipboard_, so an earlier copy can still be pasted afterwards.
            return change(TabUndoNames::duplicate, &TabEditing::duplicate);
        case Kind::undo:
            return undo(ref, song);
        case Kind::redo:
            return redo(ref, song);
        case Kind::playStop:
            // Asks about this part alone: while another part plays, the command starts this one.
            if (playback_->isPlaying(ref.id))
                playback_->stop();
            else
                playback_->play(ref, song);
            return;
        case Kind::bend:
            return change(TabUndoNames::bend, &TabEditing::cycleBend);
        case Kind::sectionLabel:
        case Kind::chordName: {
            const bool chord = command.kind == Kind::chordName;
            const TabState& s = *current;
            // The cursor must lie within the part, as neither index is checked here; a negative
            // one would become huge in the cast.
            const TabMeasure& measure = s.part.measures[static_cast<std::size_t>(s.cursor.measure)];
            // A section belongs to the measure and a chord to a single beat, so the beat index is
            // used for chords alone.
            const auto& text = chord ? measure.beats[static_cast<std::size_t>(s.cursor.beat)].chord
                                     : measure.section;
            // Nothing is edited yet: the prompt opens with the present text, or empty if there is
            // none. It gets the song's id, not a reference to the song.
            setTextPrompt(TabTextPrompt{ref, song.id(), chord, text.value_or("")});
            return;
        }
        case Kind::repeatStart:
            return change(TabUndoNames::repeatStart, &TabEditing::toggleRepeatStart);
        case Kind::repeatEnd:
            return change(TabUndoNames::repeatEnd, &TabEditing::toggleRepeatEnd);
    }
}

}  // namespace cadrillo
