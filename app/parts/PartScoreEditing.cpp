/*
 * Carries out commands on a part's score: it turns them into changed notes, marks, spellings,
 * selection or caret, and saves the result through the parts model. A command first builds an edit
 * context from the part's notes and score settings, then asks the score functions for a result.
 * Note changes all pass through one commit step, which moves the caret, sounds the note, lengthens
 * the part if needed and applies the edit; marks alone take a shorter route. A caret is kept per
 * part, while one part at a time is in writing mode and the chosen note length is shared by all.
 * Records are looked up again by id after steps that can replace the snapshot.
 */
#include "app/parts/PartScoreEditing.h"

#include <algorithm>
#include <cmath>

#include "app/library/AppModel.h"
#include "app/library/SongRefresh.h"
#include "app/parts/InstrumentEngine.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartRecords.h"
#include "app/parts/PartScores.h"
#include "app/parts/PartSettings.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsModel.h"
#include "core/library/SongNode.h"
#include "core/score/ScoreClef.h"
#include "core/score/ScoreMarking.h"
#include "core/score/ScoreReader.h"

namespace cadrillo {

namespace {

// Converts between score ticks and quarter notes: tick 120 is 2.5 quarters.
constexpr std::int64_t ticksPerQuarter = 48;

// The part as the song (looked up again in the snapshot) has it now; the given records
// when either is gone.
std::pair<InstrumentPart, SongNode> reloaded(const AppModel& model, const InstrumentPart& part,
                                             const SongNode& song) {
    // Both records are returned as copies, so they don't depend on the snapshot staying in place.
    const SongNode* found = model.snapshot().song(song.id());
    if (!found) return {part, song};
    for (const InstrumentPart& p : found->parts())
        if (p.id == part.id) return {p, *found};
    return {part, song};
}

}  // namespace

// The release timers call back into this object, so pending ones must be cancelled before it goes.
PartScoreEditing::~PartScoreEditing() {
    for (auto& [pitch, timer] : releases_)
        if (timer) timer->cancel();
}

// Nothing until a caret has been set for the part; callers that need a position then fall back to
// a default caret.
std::optional<ScoreCaret> PartScoreEditing::scoreCaret(const UUID& partID) const {
    const auto found = carets_.find(partID);
    if (found == carets_.end()) return std::nullopt;
    return found->second;
}

void PartScoreEditing::setScoreAddsToSelection(bool on) {
    if (addsToSelection_ == on) return;
    addsToSelection_ = on;
    emit parts_.inputChanged();
}

// Setting the same caret again announces nothing, which spares the listeners needless work.
void PartScoreEditing::setScoreCaret(const UUID& partID, const ScoreCaret& caret) {
    const auto found = carets_.find(partID);
    if (found != carets_.end() && found->second == caret) return;
    carets_[partID] = caret;
    emit parts_.inputChanged();
}

// Gathers what the score functions need to edit a part. Passing `given` reads those notes as if
// they were the part's, which lets a caller compare the score before and after an edit. Returns
// nothing when no notes are given and the part's own can't be had.
std::optional<ScoreEditContext> PartScoreEditing::scoreEditContext(
    const InstrumentPart& part, const SongNode& song,
    const std::optional<std::vector<PartNote>>& given) {
    std::optional<std::vector<PartNote>> notes = given;
    if (!notes) notes = parts_.notes(part, song);
    if (!notes) return std::nullopt;
    PartScores& scores = parts_.scores();
    const ScoreSettings settings = scores.scoreSettings(part, song);
    const ScoreClef clef = scores.scoreClef(settings, part, song);
    const int t = scores.scoreTransposition(part, song);
    const bool grand = clef == ScoreClef::grand;
    ScoreEditContext context;
    context.notes = *notes;
    context.timeSignature = song.meta.timeSignature;
    // Stored pitches differ from shown ones by the transposition, so the split is moved the
    // opposite way: with a transposition of 2 it lies 2 semitones lower among the stored notes.
    // Other clefs leave it unset.
    if (grand) context.split = ScoreClefs::grandStaffSplit - t;
    context.reading =
        ScoreReader::read(*notes, song.meta.timeSignature, part.bars, settings.detail,
                          context.split.value_or(ScoreClefs::grandStaffSplit), !grand);
    context.key = scores.scoreKey(part, song);
    // The clef's own octave shift and the part's transposition are combined into one offset for
    // the score functions.
    context.octaveShift = octaveShift(clef) + t;
    const auto clefs = staffClefs(clef);
    context.clefs.assign(clefs.begin(), clefs.end());
    return context;
}

// Turning writing on for one part takes it from whichever part had it. Turning it off works only
// for the part that is writing, so a late call for another part changes nothing.
void PartScoreEditing::setScoreWriting(bool on, const InstrumentPart& part,
                                       const ScoreEditContext& context) {
    if (!on) {
        if (writingPart_ != part.id) return;
        writingPart_.reset();
        emit parts_.inputChanged();
        return;
    }
    writingPart_ = part.id;
    // A caret set earlier is kept, so writing resumes where it stopped.
    if (!carets_.contains(part.id)) {
        std::optional<ScoreCaret> at;
        // Starts at the earliest selected note that has a place in the score; unplaced ones are
        // passed over.
        for (const std::int64_t index : parts_.settings().selection(part))
            if (const auto placement = context.reading.placement(index))
                if (!at || placement->tick < at->tick)
                    at = ScoreCaret{placement->staff, placement->tick};
        // With nothing usable selected, the cursor decides, on the first staff. It is in quarters,
        // so 2.5 becomes tick 120.
        if (!at)
            at = ScoreCaret{0, ScoreTicks(std::llround(parts_.settings().cursor(part) *
                                                       static_cast<double>(ticksPerQuarter)))};
        carets_[part.id] = *at;
    }
    emit parts_.inputChanged();
}

// Finds the pitch a typed letter is placed near: the closest note before the caret on the same
// staff. A note at the caret itself doesn't count, since writing there may replace it. Returns
// nothing when no note comes before.
std::optional<int> PartScoreEditing::letterReferencePitch(const ScoreCaret& caret,
                                                          const ScoreEditContext& context) {
    std::optional<ScorePlacement> best;
    int bestPitch = 0;
    for (const ScorePlacement& placement : context.reading.placements) {
        if (placement.staff != caret.staff || placement.tick >= caret.tick) continue;
        // A placement whose index has no matching note is skipped instead of read out of bounds.
        if (placement.index < 0 ||
            placement.index >= static_cast<std::int64_t>(context.notes.size()))
            continue;
        const int pitch = context.notes[static_cast<std::size_t>(placement.index)].pitch;
        // The later tick wins, and within a chord the highest pitch. With 60 and 67 at tick 48 and
        // the caret at 96, the answer is 67.
        if (!best || placement.tick > best->tick ||
            (placement.tick == best->tick && pitch > bestPitch)) {
            best = placement;
            bestPitch = pitch;
        }
    }
    if (!best) return std::nullopt;
    return bestPitch;
}

// Writes a played key at the caret, and only while this part is in writing mode. Part and song are
// found by id at the time of the key, so the note goes into their present state.
void PartScoreEditing::writeScoreKey(int pitch, const UUID& partID) {
    if (!isWritingScore(partID)) return;
    const auto found = parts_.steps().partContext(partID);
    if (!found) return;
    const auto& [song, part] = *found;
    const auto context = scoreEditContext(part, song);
    if (!context) return;
    const ScoreCaret caret = scoreCaret(partID).value_or(ScoreCaret{});
    // No pitch is handed on for sounding, unlike with typed letters, so the commit itself plays
    // nothing here.
    commitScoreResult(
        ScoreEditing::writeNote(pitch, caret.staff, caret.tick, input_.ticks(), *context),
        "Write Note", part, song);
}

void PartScoreEditing::soundScoreNote(int pitch, const InstrumentPart& part) {
    // Edits can move a pitch out of MIDI's range, and the cast below would wrap it to a wrong key:
    // 130 would still fit the byte but not the message.
    if (pitch < 0 || pitch > 127) return;
    try {
        parts_.instruments().keyboardNoteOn(static_cast<std::uint8_t>(pitch), soundVelocity,
                                            part.preset());
    } catch (const std::exception&) {
        // A sound that can't load only means the written note isn't heard; the writing goes on.
        return;
    }
    // One timer per pitch. If the same note sounds again, the older timer must be cancelled or it
    // would cut the new note short.
    auto& release = releases_[pitch];
    if (release) release->cancel();
    release = parts_.model().clock()->singleShot(
        std::chrono::duration_cast<AppClock::Duration>(std::chrono::duration<double>(soundSeconds)),
        &parts_, [this, pitch] {
            releases_.erase(pitch);
            const std::uint8_t off[] = {0x80, static_cast<std::uint8_t>(pitch), 0};
            parts_.instruments().keyboard().sendNow(off, 3);
        });
}

// Plays a single note as feedback for a whole selection: the first index that exists in `notes`.
// The indexes must belong to that same list, so after an edit the result's notes are passed, not
// the old ones.
void PartScoreEditing::soundOneOf(const NoteSelection& selection,
                                  const std::vector<PartNote>& notes, const InstrumentPart& part) {
    for (const std::int64_t index : selection)
        if (index >= 0 && index < static_cast<std::int64_t>(notes.size())) {
            soundScoreNote(notes[static_cast<std::size_t>(index)].pitch, part);
            return;
        }
}

// The shared last step of note edits. Order matters: the part is lengthened first, the marks are
// then moved against the notes still stored, the edit is applied, and unused spellings are dropped
// last. `pitch` is given when the written note should be heard.
void PartScoreEditing::commitScoreResult(const ScoreEditResult& result, const std::string& name,
                                         const InstrumentPart& givenPart, const SongNode& givenSong,
                                         std::optional<int> pitch) {
    // By id: what follows announces changes whose listeners may replace the song given,
    // and the snapshot it came from.
    const UUID partID = givenPart.id;
    const UUID songID = givenSong.id();
    // From here on the held part and song are used in place of the references passed in.
    auto held = parts_.heldPart(partID, songID);
    // The caret moves even when the part is no longer shown, in which case nothing else happens.
    if (result.caret) setScoreCaret(partID, *result.caret);
    if (!held) return;
    if (pitch) soundScoreNote(*pitch, *held->part);
    // Muted notes don't lengthen the part.
    QuarterNotes end(0);
    for (const PartNote& note : result.notes)
        if (!note.muted) end = std::max(end, note.start + note.length);
    // The caret counts as well, so the place for the next note lies within the part. In 4/4 a
    // caret at tick 576 is at quarter 12, the bar line after bar 3, and asks for no fourth bar.
    const double caretEnd =
        result.caret ? static_cast<double>(result.caret->tick.value()) / ticksPerQuarter : 0.0;
    const std::int64_t needed =
        PartRecords::barsFor(std::max(end.value(), caretEnd), held->song->meta.timeSignature);
    // Bars are only added here; removing notes never shortens the part.
    if (needed > held->part->bars) {
        // The edit is given up before anything is stored, so the part keeps its notes and its
        // length.
        if (needed > PartRecords::barLimit) {
            parts_.setErrorMessage(PartRecords::tooLongMessage(*held->part));
            return;
        }
        // The new length is recorded before the notes, so they don't reach past the part's last
        // bar when applied.
        parts_.records().setBars(partID, songID, needed);
        // The record as written shows at once; the library is read again in the background.
        SongRefresh(parts_.model()).refresh(songID);
        // The part held so far still has the old bar count, so it is taken again for reading the
        // score.
        held = parts_.heldPart(partID, songID);
        if (!held) return;
    }
    // Must come before the edit is applied, because it reads the stored notes as the state before.
    const std::optional<ScoreMarks> marks = movedScoreMarks(result.notes, *held->part, *held->song);
    // Notes and moved marks go in as one edit under one name.
    parts_.applyEdit(result.notes, result.selection, name, partID, songID, marks);
    pruneScoreSpellings(partID);
}

// Works out where slurs, dynamics and other marks belong once the notes have changed, by reading
// the score with the old and with the new notes. Returns nothing when there is no change to store,
// which is also the answer when either reading fails.
std::optional<ScoreMarks> PartScoreEditing::movedScoreMarks(const std::vector<PartNote>& notes,
                                                            const InstrumentPart& part,
                                                            const SongNode& song) {
    const ScoreMarks stored = parts_.scores().scoreSettings(part, song).marks;
    // Without marks, both score readings can be spared.
    if (stored == ScoreMarks{}) return std::nullopt;
    const auto before = scoreEditContext(part, song);
    const auto after = scoreEditContext(part, song, notes);
    if (!before || !after) return std::nullopt;
    ScoreMarks moved =
        ScoreMarking::reattach(stored, before->reading, before->notes, after->reading, notes);
    if (moved == stored) return std::nullopt;
    return moved;
}

// Drops stored spellings that the edited notes no longer use. It has just the id, so it searches
// the snapshot's songs and stops at the first match. It runs after the edit because it reads the
// part's stored notes.
void PartScoreEditing::pruneScoreSpellings(const UUID& partID) {
    for (const SongNode* song : parts_.model().snapshot().allSongs())
        for (const InstrumentPart& part : song->parts()) {
            if (part.id != partID) continue;
            ScoreSettings settings = parts_.scores().scoreSettings(part, *song);
            // Returns before the score is read and before the settings are written again for
            // nothing.
            if (settings.spellings.empty() && settings.concertSpellings.empty()) return;
            const auto context = scoreEditContext(part, *song);
            if (!context) return;
            settings.spellings = ScoreEditing::keptSpellings(settings.spellings, *context);
            settings.concertSpellings =
                ScoreEditing::keptSpellings(settings.concertSpellings, *context);
            parts_.scores().updateScoreSettings(settings, part.id, song->id());
            return;
        }
}

// Merges new spellings into the list for the pitch display now in use, concert or transposed; the
// other list stays as it was.
void PartScoreEditing::storeSpellings(const std::vector<ScoreSpelling>& spellings,
                                      const InstrumentPart& part, const SongNode& song) {
    ScoreSettings settings = parts_.scores().scoreSettings(part, song);
    // A reference into the local settings, so the changes below are part of what is saved at the
    // end.
    std::vector<ScoreSpelling>& list = parts_.scores().isConcertPitchShown(part, song)
                                           ? settings.concertSpellings
                                           : settings.spellings;
    // A new spelling replaces the old one at the same tick and pitch; otherwise two entries would
    // compete for one note.
    std::erase_if(list, [&](const ScoreSpelling& old) {
        return std::any_of(spellings.begin(), spellings.end(), [&](const ScoreSpelling& s) {
            return s.tick == old.tick && s.pitch == old.pitch;
        });
    });
    list.insert(list.end(), spellings.begin(), spellings.end());
    // Ordered by tick and then pitch: (48, 60), (48, 64), (96, 59).
    std::stable_sort(list.begin(), list.end(), [](const ScoreSpelling& a, const ScoreSpelling& b) {
        return std::tie(a.tick, a.pitch) < std::tie(b.tick, b.pitch);
    });
    parts_.scores().updateScoreSettings(settings, part.id, song.id());
}

// For changes that leave the notes alone, so it needs no lengthening, caret or spelling step.
void PartScoreEditing::markCommit(const ScoreMarks& marks, const std::string& name,
                                  const InstrumentPart& part, const SongNode& song) {
    parts_.applyScoreEdit(marks, name, part.id, song.id());
}

// Reads the part once into a context and lets the command's type pick the branch. Selection and
// writing mode are also taken at the start, so a branch that changes them still decides by how
// they were when the command arrived.
void PartScoreEditing::runScoreCommand(const ScoreCommand& command, const InstrumentPart& part,
                                       const SongNode& song) {
    // Score commands are ignored while a part is being recorded.
    if (parts_.recording().recordingPartID()) return;
    const auto found = scoreEditContext(part, song);
    if (!found) return;
    const ScoreEditContext& context = *found;
    const NoteSelection selection = parts_.settings().selection(part);
    const bool writing = isWritingScore(part.id);
    // Fetched when called, so a mark command works from the marks stored at that moment.
    const auto marks = [&] { return parts_.scores().scoreSettings(part, song).marks; };
    const auto message = [&](const char* text) { parts_.setErrorMessage(QString::fromUtf8(text)); };

    const auto visit = [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ScoreCommand::Letter>) {
            // A chord letter needs selected notes to join; without them it is written at the caret
            // like a plain letter.
            if (c.chord && !selection.empty()) {
                int reference = 0;
                std::optional<std::int64_t> staff;
                for (const std::int64_t index : selection) {
                    if (index < 0 || index >= static_cast<std::int64_t>(context.notes.size()))
                        continue;
                    // The new chord note is placed relative to the highest selected pitch, on the
                    // staff of the first selected note that has a placement.
                    reference = std::max<int>(reference,
                                              context.notes[static_cast<std::size_t>(index)].pitch);
                    if (!staff)
                        if (const auto placement = context.reading.placement(index))
                            staff = placement->staff;
                }
                const int pitch =
                    ScoreEditing::letterPitch(c.letter, reference, staff.value_or(0), context);
                commitScoreResult(ScoreEditing::addToChord(pitch, selection, context),
                                  "Add to Chord", part, song, pitch);
                return;
            }
            // Typing a letter starts writing mode. This has to precede reading the caret, which it
            // may just have created.
            if (!writing) setScoreWriting(true, part, context);
            const ScoreCaret caret = scoreCaret(part.id).value_or(ScoreCaret{});
            const int pitch = ScoreEditing::letterPitch(
                c.letter, letterReferencePitch(caret, context), caret.staff, context);
            commitScoreResult(
                ScoreEditing::writeNote(pitch, caret.staff, caret.tick, input_.ticks(), context),
                "Write Note", part, song, pitch);
        } else if constexpr (std::is_same_v<C, ScoreCommand::Length>) {
            // The length is chosen before it is applied, because the change below reads it back
            // through `input_.ticks()`.
            input_.choose(c.value);
            emit parts_.inputChanged();
            // While writing, a length concerns just the notes still to come, even if notes are
            // selected.
            if (!writing && !selection.empty())
                commitScoreResult(ScoreEditing::changeLength(selection, input_.ticks(), context),
                                  "Change Length", part, song);
        } else if constexpr (std::is_same_v<C, ScoreCommand::Transpose>) {
            if (selection.empty()) return;
            const ScoreEditResult result = ScoreEditing::transpose(selection, c.semitones, context);
            // Affects just the name of the edit: 12 semitones or more either way count as an
            // octave move.
            const bool octave = c.semitones >= 12 || c.semitones <= -12;
            soundOneOf(result.selection, result.notes, part);
            commitScoreResult(result, octave ? "Move Octave" : "Move Pitch", part, song);
        } else if constexpr (std::is_same_v<C, ScoreCommand::Spell>) {
            if (selection.empty()) return;
            // Spelling yields both an edit of the notes and the spellings to remember for them.
            const ScoreEditing::SpellResult result = ScoreEditing::spell(selection, c.up, context);
            soundOneOf(result.edit.selection, result.edit.notes, part);
            commitScoreResult(result.edit, c.up ? "Sharpen" : "Flatten", part, song);
            // The commit may have changed the part's length and the snapshot, so the spellings are
            // stored with the records looked up afterwards. Coming after the commit, they also
            // escape its pruning.
            const auto [nowPart, nowSong] = reloaded(parts_.model(), part, song);
            storeSpellings(result.spellings, nowPart, nowSong);
        } else if constexpr (std::is_same_v<C, ScoreCommand::Step>) {
            // Moves selection and caret without touching the notes, so nothing is committed.
            const ScoreEditing::StepResult result =
                ScoreEditing::step(selection, scoreCaret(part.id), c.forward, context);
            parts_.settings().setSelection(result.selection, part);
            if (result.caret) setScoreCaret(part.id, *result.caret);
            soundOneOf(result.selection, context.notes, part);
        } else if constexpr (std::is_same_v<C, ScoreCommand::Click>) {
            if (const auto* staff = std::get_if<ScoreTarget::Staff>(&c.target.value)) {
                setScoreCaret(part.id, ScoreCaret{staff->staff, staff->tick});
                // The playback-side cursor follows in quarters: tick 120 sets it to 2.5.
                parts_.settings().setCursor(
                    part, static_cast<double>(staff->tick.value()) / ticksPerQuarter);
                // In writing mode a click on the staff writes a note at that height; otherwise it
                // clears the selection.
                if (writing) {
                    const int pitch = ScoreEditing::pitchAtStaffStep(
                        static_cast<int>(staff->position), staff->staff, context);
                    commitScoreResult(ScoreEditing::writeNote(pitch, staff->staff, staff->tick,
                                                              input_.ticks(), context),
                                      "Write Note", part, song, pitch);
                } else {
                    parts_.settings().setSelection({}, part);
                }
                return;
            }
            const auto& sources = std::get<ScoreTarget::Note>(c.target.value).sources;
            std::set<std::int64_t> chosen(sources.begin(), sources.end());
            // Adding keeps what was selected before. Clicking a note that is already selected
            // leaves it selected.
            if (c.adding) chosen.insert(selection.begin(), selection.end());
            parts_.settings().setSelection(chosen, part);
            // The selection has been set by now; without a source note there is no place for the
            // caret and nothing to sound.
            if (sources.empty()) return;
            if (const auto placement = context.reading.placement(sources.front())) {
                setScoreCaret(part.id, ScoreCaret{placement->staff, placement->tick});
                if (sources.front() >= 0 &&
                    sources.front() < static_cast<std::int64_t>(context.notes.size()))
                    soundScoreNote(context.notes[static_cast<std::size_t>(sources.front())].pitch,
                                   part);
            }
        } else if constexpr (std::is_same_v<C, ScoreCommand::SetArticulation>) {
            if (selection.empty()) return message("Select the notes for an articulation first.");
            markCommit(
                ScoreMarking::toggleArticulation(c.articulation, selection, marks(), context),
                std::string(title(c.articulation)), part, song);
        } else if constexpr (std::is_same_v<C, ScoreCommand::SetDynamic>) {
            const auto positions = ScoreMarking::selectedPositions(selection, context);
            const std::optional<ScoreCaret> first =
                positions.empty() ? std::nullopt : std::optional(positions.front());
            const std::optional<ScoreCaret> caret = scoreCaret(part.id);
            // While writing, the caret says where the dynamic goes and the first selected position
            // is the fallback; otherwise the selection comes first. With neither, it lands on the
            // default caret.
            const ScoreCaret at = (writing ? (caret ? caret : first) : (first ? first : caret))
                                      .value_or(ScoreCaret{});
            markCommit(ScoreMarking::setDynamic(c.dynamic, at.staff, at.tick, marks()), "Dynamic",
                       part, song);
        } else if constexpr (std::is_same_v<C, ScoreCommand::Hairpin>) {
            if (selection.empty()) return message("Select the notes for a hairpin first.");
            markCommit(ScoreMarking::toggleHairpin(c.kind, selection, marks(), context),
                       c.kind == HairpinKind::cresc ? "Crescendo" : "Diminuendo", part, song);
        } else {
            runPlain(c, part, song, context, selection, writing);
        }
    };
    std::visit(visit, command.value);
}

// Handles the commands that carry no value of their own. Several mean different things while
// writing, where they shape the next note, and outside it, where they change the selected ones.
void PartScoreEditing::runPlain(ScoreCommand::Plain command, const InstrumentPart& part,
                                const SongNode& song, const ScoreEditContext& context,
                                const NoteSelection& selection, bool writing) {
    using Plain = ScoreCommand::Plain;
    const auto marks = [&] { return parts_.scores().scoreSettings(part, song).marks; };
    switch (command) {
        case Plain::dot:
            // While writing, or with nothing selected, the dot applies to the next note's length;
            // otherwise it is toggled on the selected notes.
            if (writing || selection.empty()) {
                input_.setDotted(!input_.dotted);
                emit parts_.inputChanged();
            } else {
                commitScoreResult(ScoreEditing::toggleDot(selection, context), "Dot", part, song);
            }
            return;
        case Plain::triplet:
            input_.setTriplet(!input_.triplet);
            emit parts_.inputChanged();
            return;
        case Plain::tie:
            commitScoreResult(ScoreEditing::tie(selection, context), "Tie", part, song);
            return;
        case Plain::rest:
            // While writing, a rest goes in at the caret with the chosen length. In other cases
            // the selected notes are removed, leaving silence in their place.
            if (const auto caret = scoreCaret(part.id); writing && caret)
                commitScoreResult(
                    ScoreEditing::writeRest(caret->staff, caret->tick, input_.ticks(), context),
                    "Write Rest", part, song);
            else if (!selection.empty())
                commitScoreResult(ScoreEditing::remove(selection, context), "Rest", part, song);
            return;
        // The same removal as for a rest, but under its own edit name and also while writing.
        case Plain::deleteSelection:
            if (!selection.empty())
                commitScoreResult(ScoreEditing::remove(selection, context), "Delete", part, song);
            return;
        case Plain::toggleWriting:
            setScoreWriting(!writing, part, context);
            return;
        case Plain::stopWriting:
            // Does nothing for a part that isn't writing, so another part's writing mode isn't
            // ended by it.
            if (writingPart_ == part.id) {
                writingPart_.reset();
                emit parts_.inputChanged();
            }
            return;
        case Plain::slur:
            // Positions are counted, not notes, because a slur needs a start and an end.
            if (ScoreMarking::selectedPositions(selection, context).size() < 2) {
                parts_.setErrorMessage(QStringLiteral(
                    "Select two or more notes for a slur (Shift-click), then add it."));
                return;
            }
            markCommit(ScoreMarking::toggleSlur(selection, marks(), context), "Slur", part, song);
            return;
        case Plain::clearMarkings:
            if (selection.empty()) {
                parts_.setErrorMessage(
                    QStringLiteral("Select the notes for Clear Markings first."));
                return;
            }
            markCommit(ScoreMarking::clearMarkings(selection, marks(), context), "Clear Markings",
                       part, song);
            return;
    }
}

}  // namespace cadrillo
