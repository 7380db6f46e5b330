/*
 * Keeps a note list, selection, cursor and clipboard in memory and answers the roll's host,
 * history, transport and part-settings interfaces from one object, so a test can drive a roll
 * without a library. An edit enters through commitEdit, which replaces the notes and selection and
 * adds to the list of commits; that same list serves as the undo stack. Calls on the history,
 * transport and part settings are either logged in public vectors, answered from public fields or
 * ignored. The plain host signals only when a test swaps the notes, while the derived host also
 * signals selection, cursor and commits.
 */
#pragma once

// A host over a plain list of notes, by default not a song's part, as a multitrack clip
// is: no history list, no part settings unless a test gives some. It records every commit so tests
// see exactly what the roll committed, and every previewed pitch.

#include <string>
#include <utility>
#include <vector>

#include "app/roll/RollHost.h"

namespace cadrillo::testsupport {

// One object answers for the host and all its companions.
class ListHost : public RollHost,
                 public RollHistory,
                 public RollTransport,
                 public RollPartSettings {
  public:
    struct Commit {
        NoteEdit edit;
        std::string name;
    };

    // Length counts quarters, so the default 16 is four bars of 4/4.
    explicit ListHost(std::vector<PartNote> notes = {}, double length = 16,
                      TimeSignature meter = TimeSignature::fourFour)
        : notes_(std::move(notes)), length_(length), meter_(meter) {}

    std::optional<std::string> key;
    double play = 0;  // the position while stopped is the cursor
    std::vector<Commit> commits;
    std::vector<std::uint8_t> previews;
    // Pitch 60 from quarter 0, a quarter of a quarter note long (a sixteenth), velocity 80;
    // setDefaultNote overwrites it.
    PartNote pencil{60, QuarterNotes(0), QuarterNotes(0.25), 80};
    // "+60" for a key pressed, "-60" for one released, in order.
    std::vector<std::string> keys;
    // Names of undone commits, oldest first. They stay here after undo has taken the commit itself
    // out of the commits list.
    std::vector<std::string> undone;
    std::vector<ControllerEvent> events;
    // Handed back by quantizeSettings as it stands; quantize ignores its argument, so only the
    // test changes this.
    std::optional<QuantizeSettings> settings;
    // Play position in quarters, empty while nothing plays. The plain host reports isPlaying as
    // false even when this is set.
    std::optional<double> playing;
    bool songPart = false;

    // Replaces the notes from outside the roll: no commit is recorded and the selection stays as
    // it was, even if it refers to notes now gone.
    void setNotes(std::vector<PartNote> notes) {
        notes_ = std::move(notes);
        emit notesChanged();
    }

    const std::vector<PartNote>& notes() const override { return notes_; }
    QuarterNotes partLength() const override { return QuarterNotes(length_); }
    TimeSignature timeSignature() const override { return meter_; }
    std::optional<std::string> songKey() const override { return key; }
    const NoteSelection& selection() const override { return selection_; }
    void setSelection(const NoteSelection& selection) override { selection_ = selection; }
    QuarterNotes cursor() const override { return cursor_; }
    void setCursor(QuarterNotes position) override { cursor_ = position; }
    QuarterNotes position() const override { return cursor_; }
    PartNote defaultNote() const override { return pencil; }
    void setDefaultNote(const PartNote& note) override { pencil = note; }
    std::optional<NoteClip> clipboard() const override { return clip_; }
    void setClipboard(const std::optional<NoteClip>& clip) override { clip_ = clip; }
    void commitEdit(NoteEdit edit, const std::string& name) override {
        // Notes and selection are copied out before the edit is moved into the commit; moving
        // first would leave nothing to copy.
        notes_ = edit.notes;
        selection_ = edit.selection;
        commits.push_back({std::move(edit), name});
    }
    // These getters are const but hand out this same object for changing, hence the casts. That is
    // sound only while the host itself was not created const.
    RollHistory& history() const override { return const_cast<ListHost&>(*this); }
    RollTransport& transport() const override { return const_cast<ListHost&>(*this); }
    RollPartSettings& partSettings() const override { return const_cast<ListHost&>(*this); }
    bool canUndo() const override { return !commits.empty(); }
    bool canRedo() const override { return false; }
    std::optional<std::string> undoName() const override {
        if (commits.empty()) return std::nullopt;
        return commits.back().name;
    }
    std::optional<std::string> redoName() const override { return std::nullopt; }
    // Needs at least one commit, so check canUndo first: back() on an empty vector is undefined.
    // It logs the name and drops the commit but leaves notes and selection alone. With commits "A"
    // and "B", it logs "B" and undoName then gives "A".
    void undo() override {
        undone.push_back(commits.back().name);
        commits.pop_back();
    }
    void redo() override {}
    const std::optional<std::vector<HistoryName>>& historyNames() const override {
        return noHistory_;
    }
    void goToHistoryEntry(std::int64_t) override {}
    std::optional<QuarterNotes> playPosition() const override {
        if (!playing) return std::nullopt;
        return QuarterNotes(*playing);
    }
    bool isPlaying() const override { return false; }
    void togglePlay() override {}
    void returnToStart() override { cursor_ = QuarterNotes(0); }
    void previewNote(std::uint8_t pitch) override { previews.push_back(pitch); }
    void keyDown(std::uint8_t pitch, std::uint8_t) override {
        keys.push_back("+" + std::to_string(pitch));
    }
    void keyUp(std::uint8_t pitch) override { keys.push_back("-" + std::to_string(pitch)); }
    bool isSongPart() const override { return songPart; }
    std::optional<QuantizeSettings> quantizeSettings() const override { return settings; }
    std::optional<GateTime> gateTime() const override { return std::nullopt; }
    std::optional<PartExpression> expression() const override { return std::nullopt; }
    const std::vector<ControllerEvent>& controllers() const override { return events; }
    void quantize(const std::optional<QuantizeSettings>&) override {}
    void applyGateTime(const std::optional<GateTime>&) override {}
    void applyExpression(const std::optional<PartExpression>&) override {}
    void commitControllers(const std::vector<ControllerEvent>&,
                           const std::optional<std::vector<PartNote>>&,
                           const std::string&) override {}

  private:
    std::vector<PartNote> notes_;
    double length_;
    TimeSignature meter_;
    NoteSelection selection_;
    QuarterNotes cursor_;
    std::optional<NoteClip> clip_;
    // Never filled; it exists because historyNames returns a reference and needs an object that
    // outlives the call.
    std::optional<std::vector<HistoryName>> noHistory_;
};

// Announces what it changes, as a part's host does: a commit's notes and its selection
// apart.
class AnnouncingHost : public ListHost {
  public:
    using ListHost::ListHost;
    void setSelection(const NoteSelection& selection) override {
        ListHost::setSelection(selection);
        emit selectionChanged();
    }
    void setCursor(QuarterNotes position) override {
        ListHost::setCursor(position);
        emit cursorChanged();
    }
    // The base stores notes and selection before either signal goes out, so a listener to the
    // first already reads both new values. The base writes the selection directly rather than
    // through setSelection, so selectionChanged is emitted once per commit.
    void commitEdit(NoteEdit edit, const std::string& name) override {
        ListHost::commitEdit(std::move(edit), name);
        emit notesChanged();
        emit selectionChanged();
    }
    // Follows the test's play position, so setting it makes isPlaying and playPosition agree.
    bool isPlaying() const override { return playing.has_value(); }
};

// Notes one after another, a quarter apart, rising from the pitch.
inline std::vector<PartNote> run(int count, int pitch = 60, double length = 0.5) {
    std::vector<PartNote> notes;
    for (int i = 0; i < count; ++i)
        notes.emplace_back(static_cast<std::uint8_t>(pitch + i), QuarterNotes(i),
                           QuarterNotes(length), 100);
    return notes;
}

}  // namespace cadrillo::testsupport
