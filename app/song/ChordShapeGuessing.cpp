/*
 * Fills in the chord shapes a song's card lacks, adds chords heard in the current take, and
 * proposes open strings for shapes that mute them. guessShapes takes the take's chord timeline
 * and, where there is one, waits for its note frames; with or without them the run ends in finish,
 * which edits a copy of the card's document and commits it once. The proposals are only held until
 * addOpenStrings applies them or leaveOpenStrings drops them. guessing_ keeps a second run from
 * starting before the first has finished.
 */
#include "app/song/ChordShapeGuessing.h"

#include <QFutureWatcher>

#include <set>

#include "app/follow/TakeFollowing.h"
#include "app/library/LibraryModels.h"
#include "app/song/ChordShapesCard.h"
#include "app/takes/TakesModel.h"
#include "core/analysis/NoteFrames.h"
#include "core/theory/ShapeGuesser.h"
#include "platform/log/SystemLog.h"

namespace cadrillo {

// What a run knows of the take. Both parts may be empty; the guess then rests on the chord's name,
// the tuning and the capo.
struct ChordShapeGuessing::Heard {
    std::vector<ChordSpan> timeline;
    std::optional<NoteFrames> frames;
};

namespace {

// Without frames the result is empty, which a guess accepts as nothing heard, while the search for
// open strings skips the entry.
std::optional<std::vector<float>> energy(const std::optional<NoteFrames>& frames,
                                         const std::vector<ChordSpan>& spans,
                                         const std::string& name) {
    if (!frames) return std::nullopt;
    return ShapeGuesser::heardEnergy(frames->notes, static_cast<int>(frames->count), spans, name);
}

}  // namespace

ChordShapeGuessing::ChordShapeGuessing(ChordShapesCard& card, LibraryModels& models,
                                       TakesModel* takes, QObject* parent)
    : QObject(parent), card_(card), models_(models), takes_(takes) {}

QString ChordShapeGuessing::openStringsMessage(const std::vector<OpenStrings>& proposals) {
    QStringList lines;
    for (const OpenStrings& proposal : proposals)
        lines << QString::fromStdString(proposal.name + ": " + proposal.from.text() + " → " +
                                        proposal.to.text());
    return QStringLiteral("The current take rings open strings these shapes have muted:\n\n") +
           lines.join(QLatin1Char('\n'));
}

void ChordShapeGuessing::guessShapes() {
    if (guessing_ || card_.owner().kind != PackageRef::Kind::song) return;
    const SongNode* song = models_.model.snapshot().song(card_.owner().id);
    if (!song) return;
    setGuessing(true);
    Heard heard;
    const std::optional<Take> take = song->currentTake();
    if (take && take->chordTimeline) heard.timeline = *take->chordTimeline;
    // Nothing to listen to, so the run finishes at once, inside this call.
    if (!take || heard.timeline.empty() || !takes_) {
        finish(heard);
        return;
    }
    auto* watcher = new QFutureWatcher<NoteFrames>(this);
    // Connected before setFuture, so a future that is already done is still reported. With this
    // object as context, nothing is called after it is destroyed.
    connect(watcher, &QFutureWatcher<NoteFrames>::finished, this,
            [this, watcher, heard = std::move(heard), title = take->title]() mutable {
                watcher->deleteLater();
                try {
                    // result() throws again what the analysis threw. The frames then stay empty
                    // and finish still runs; without it guessing_ would stay true and block later
                    // runs.
                    heard.frames = watcher->future().result();
                } catch (const std::exception& error) {
                    SystemLog::write(
                        SystemLog::Level::error,
                        SystemLog::format("Guess shapes: couldn't listen to “%@”: %@",
                                          {SystemLog::Argument::publicValue(title),
                                           SystemLog::Argument::publicValue(error.what())}));
                }
                finish(heard);
            });
    watcher->setFuture(TakeFollowing::of(*takes_).noteFrames(*take, *song, card_.document()));
}

void ChordShapeGuessing::finish(const Heard& heard) {
    // Read now and not when the run began, so edits made while listening are kept.
    ChordShapesDocument document = card_.document();
    const Tuning tuning = document.tuning;
    const int capo = document.capo;
    std::vector<OpenStrings> proposals;
    // Done before the guesses below, so a shape guessed in this run gets no proposal.
    if (heard.frames) {
        for (const auto& entry : document.entries()) {
            if (!entry.shape || entry.shape->isAllMuted()) continue;
            std::vector<ChordSpan> spans;
            for (const ChordSpan& span : heard.timeline)
                if (span.chord == entry.name && span.shape == entry.shape->text())
                    spans.push_back(span);
            // Spans played with this very shape count first; if the timeline has none, the whole
            // of it is used.
            if (spans.empty()) spans = heard.timeline;
            const auto profile = energy(heard.frames, spans, entry.name);
            if (!profile) continue;
            const auto opened =
                ShapeGuesser::addRingingOpenStrings(*entry.shape, tuning, capo, *profile);
            if (opened) proposals.push_back({entry.id, entry.name, *entry.shape, *opened});
        }
    }
    bool changed = false;
    for (const auto& entry : document.entries()) {
        if (entry.shape) continue;
        const auto shape = ShapeGuesser::guess(entry.name, tuning, capo,
                                               energy(heard.frames, heard.timeline, entry.name));
        if (!shape) continue;
        document.updateEntry(entry.id, entry.name, shape);
        changed = true;
    }
    std::set<std::string> names;
    for (const auto& entry : document.entries())
        names.insert(entry.name);
    for (const ChordSpan& span : heard.timeline) {
        // insert reports false for a name already there, so a chord heard three times is added
        // once. Unlike the loop above, the chord is added even when no shape is found for it.
        if (!names.insert(span.chord).second) continue;
        document.addEntry(span.chord,
                          ShapeGuesser::guess(span.chord, tuning, capo,
                                              energy(heard.frames, heard.timeline, span.chord)));
        changed = true;
    }
    if (changed) {
        card_.commit(std::move(document));
        models_.texts.chordShapesChanged();
    }
    // Set before guessing ends, so whoever reacts to guessingChanged already sees the new
    // proposals.
    setOpenStrings(std::move(proposals));
    setGuessing(false);
}

void ChordShapeGuessing::addOpenStrings() {
    ChordShapesDocument document = card_.document();
    for (const OpenStrings& proposal : openStrings_) {
        for (const auto& entry : document.entries()) {
            if (entry.id != proposal.entryID) continue;
            // Applied only while the entry still has the shape the proposal was made from; one
            // edited since is left alone, and a removed entry matches no id.
            if (entry.shape == proposal.from)
                document.updateEntry(entry.id, entry.name, proposal.to);
            break;
        }
    }
    setOpenStrings({});
    card_.commit(std::move(document));
    models_.texts.chordShapesChanged();
}

void ChordShapeGuessing::leaveOpenStrings() {
    setOpenStrings({});
}

void ChordShapeGuessing::setGuessing(bool guessing) {
    if (guessing_ == guessing) return;
    guessing_ = guessing;
    emit guessingChanged();
}

void ChordShapeGuessing::setOpenStrings(std::vector<OpenStrings> proposals) {
    // An unchanged list emits nothing, so leaving when there are no proposals is silent.
    if (proposals == openStrings_) return;
    openStrings_ = std::move(proposals);
    emit openStringsChanged();
}

}  // namespace cadrillo
