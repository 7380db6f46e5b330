/*
 * Builds a take row's menu from a snapshot and routes each click back through the row or its
 * models. Filling the menu settles which items appear, their labels and whether they are enabled;
 * most click handlers then read the take and song from the row again, so they act on what the row
 * holds at that moment. Tempo items come from two functions that share one folded estimate, and
 * note items from the split parts listed for the take. The row is the context object of the
 * connections, so Qt drops them if the row is destroyed.
 */
#include "app/song/views/TakeRowMenu.h"

#include <QMenu>

#include <algorithm>

#include "app/follow/TakeFollowing.h"
#include "app/parts/PartNoteJobs.h"
#include "app/parts/PartsModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/song/views/TakeRow.h"
#include "app/takes/TakesModel.h"
#include "core/model/BeatMap.h"
#include "core/model/StemPart.h"

namespace cadrillo::TakeRowMenu {

namespace {

// Gives both tempo functions the same base estimate, so the main offer and its alternatives agree.
// An analysis that ran but found no tempo counts the same as no analysis.
std::optional<TempoEstimate> folded(const Take& take, const SongMeta& song,
                                    const std::optional<TakeAnalysis>& analysis) {
    if (!analysis || !analysis->tempo) return std::nullopt;
    return shownTempo(*analysis->tempo, take, song);
}

QString partLabel(StemPart part) {
    const std::string_view name = displayName(part);
    // The size is passed because a string_view need not end in a null character.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Adds one of three things: nothing for a drums part, a single item for another split part or a
// take without usable parts, or a submenu offering the whole take and each part.
void addNotesItem(QMenu& menu, TakeRow& row) {
    const Take& take = row.take();
    const bool busy = row.environment().parts->noteJobs().hasNoteJob();
    if (take.stemPart && take.stemOf) {
        if (*take.stemPart == StemPart::drums) return;
        const StemPart part = *take.stemPart;
        menu.addAction("Turn into Notes", &row, [&row, part] { row.findNotes(row.take(), part); })
            ->setEnabled(!busy);
        return;
    }
    const std::vector<Take> parts = notePartTakes(take, row.songTakes());
    if (parts.empty()) {
        menu.addAction("Turn into Notes", &row, [&row] { row.findNotes(row.take(), std::nullopt); })
            ->setEnabled(!busy);
        return;
    }
    QMenu* sub = menu.addMenu("Turn into Notes");
    sub->setEnabled(!busy);
    sub->addAction("Whole Take", &row, [&row] { row.findNotes(row.take(), std::nullopt); });
    sub->addSeparator();
    // Each handler captures its part by value, since the local list is gone by the time the menu
    // is clicked.
    for (const Take& part : parts)
        sub->addAction(partLabel(*part.stemPart), &row,
                       [&row, part] { row.findNotes(part, part.stemPart); });
    sub->addSeparator();
    // A disabled action serves as a line of advice inside the submenu.
    sub->addAction("A part gives cleaner notes than the whole take")->setEnabled(false);
}

}  // namespace

std::optional<std::int64_t> tempoToOffer(const Take& take, const SongMeta& song,
                                         const std::optional<TakeAnalysis>& analysis) {
    // The take's own tempo wins over the analysis, even when that means offering nothing. A take
    // at 96 in a song at 120 offers 96; in a song at 96 it offers none. A song without a tempo
    // compares unequal, so the offer stands.
    if (take.bpm) {
        if (song.bpm == take.bpm) return std::nullopt;
        return take.bpm->value();
    }
    const auto estimate = folded(take, song, analysis);
    if (!estimate) return std::nullopt;
    const auto n = estimate->roundedBPM();
    if (!n || song.bpm == n) return std::nullopt;
    return n->value();
}

std::vector<Alternative> alternativeTempos(const Take& take, const SongMeta& song,
                                           const std::optional<TakeAnalysis>& analysis) {
    std::vector<Alternative> out;
    // Alternatives belong to a guess, so a take with its own tempo has none.
    if (take.bpm) return out;
    const auto estimate = folded(take, song, analysis);
    if (!estimate) return out;
    const auto rounded = estimate->roundedBPM();
    for (const MeterBPM& value : estimate->alternatives) {
        if (song.bpm == value) continue;
        // The label compares against the rounded estimate: with 96, an alternative of 192 reads
        // "double" and one of 48 reads "half".
        const bool doubled = rounded ? rounded->value() < value.value() : value.value() > 0;
        out.push_back({value.value(), QString("Use %1 BPM (%2 time) Instead")
                                          .arg(value.value())
                                          .arg(doubled ? "double" : "half")});
    }
    return out;
}

// Keeps only takes whose stemPart is set, which lets the sort and the submenu dereference it
// unchecked.
std::vector<Take> notePartTakes(const Take& take, const std::vector<Take>& songTakes) {
    std::vector<Take> out;
    for (const Take& t : songTakes)
        if (t.stemOf == take.id && t.stemPart && *t.stemPart != StemPart::drums) out.push_back(t);
    // A part's rank is its index in the display order; one not listed there ranks after all the
    // others.
    const auto rank = [](StemPart part) {
        return std::find(stemPartDisplayOrder.begin(), stemPartDisplayOrder.end(), part) -
               stemPartDisplayOrder.begin();
    };
    // The stable sort keeps two takes of the same part in the song's order.
    std::stable_sort(out.begin(), out.end(), [&](const Take& a, const Take& b) {
        return rank(*a.stemPart) < rank(*b.stemPart);
    });
    return out;
}

void fill(QMenu& menu, TakeRow& row) {
    // Without this, filling the same menu twice would list every item twice.
    menu.clear();
    const Take& take = row.take();
    const SongNode& song = row.song();
    const ViewEnvironment& env = row.environment();
    TakesModel& takes = *env.takes;
    const auto analysis = row.analysis();
    const std::vector<Take> songTakes = row.songTakes();

    if (!take.layers.empty()) {
        // "Stop" shows only when this very take is playing with its layers; if it plays alone, the
        // item still offers the layers.
        const bool withLayers = takes.nowPlayingItem() == take.id && env.nowPlaying->withLayers();
        menu.addAction(withLayers ? "Stop" : "Play With Layers", &row, [&row] { row.play(true); });
        menu.addSeparator();
    }
    if (row.isCurrent())
        menu.addAction("Unmark as Current Take", &row, [&row] {
            row.environment().takes->makeCurrent(std::nullopt, row.song().id());
        });
    else
        menu.addAction("Make Current Take", &row, [&row] {
            row.environment().takes->makeCurrent(row.take(), row.song().id());
        });
    // The first test matters: with no current take and a take that is not a split part, both
    // optionals are empty and would compare equal, hiding "Use for Chords".
    const bool currentOrItsPart =
        song.meta.currentTakeID &&
        (*song.meta.currentTakeID == take.id || song.meta.currentTakeID == take.stemOf);
    if (row.isChordsTake())
        menu.addAction("Use Split Part for Chords", &row, [&row] {
            TakeFollowing::of(*row.environment().takes).startFollow(std::nullopt, row.song());
        });
    else if (!currentOrItsPart)
        menu.addAction("Use for Chords", &row, [&row] {
            TakeFollowing::of(*row.environment().takes).startFollow(row.take(), row.song());
        });
    menu.addAction("Record Over This", &row,
                   [&row] {
                       row.environment().takes->toggleRecording(row.song().meta.id,
                                                                {row.take().id});
                   })
        ->setEnabled(takes.phase() == TakesModel::Phase::idle);
    menu.addAction("Detect Tempo", &row,
                   [&row] { row.environment().takes->startAnalysis(row.take(), row.song(), true); })
        ->setEnabled(!(analysis && analysis->tempo));
    // The doubled ampersand shows as one, as Qt reads a single one as a shortcut marker. The
    // opener is tested because calling an empty std::function throws.
    menu.addAction("Bars && Beats…", &row, [&row] {
        if (const auto& open = TakeRow::sheets().beats)
            open(row.environment(), row.take(), row.song(), row.window());
    });
    if (BeatMap::forTake(take, songTakes)) {
        menu.addAction("Move Bar 1 Earlier", &row, [&row] {
            row.environment().takes->beats().moveBarOne(row.take(), row.song(), -1);
        });
        menu.addAction("Move Bar 1 Later", &row, [&row] {
            row.environment().takes->beats().moveBarOne(row.take(), row.song(), 1);
        });
    }
    if (!take.stemOf)
        menu.addAction("Split into Parts…", &row, [&row] {
            if (const auto& open = TakeRow::sheets().split)
                open(row.environment(), row.take(), row.song(), row.window());
        });
    addNotesItem(menu, row);
    if (song.meta.followIsOn()) {
        // Either timeline counts as followed, even an empty one, but a chord sheet needs a chord
        // timeline with entries.
        const bool followed = take.chordTimeline || take.lyricTimeline;
        menu.addAction(followed ? "Follow Again" : "Follow Lyrics && Chords", &row,
                       [&row] {
                           TakeFollowing::of(*row.environment().takes)
                               .follow(row.take(), row.song(), true);
                       })
            ->setEnabled(!TakeFollowing::of(takes).isFollowBusy());
        if (take.chordTimeline && !take.chordTimeline->empty())
            menu.addAction("Write Chord Sheet", &row, [&row] { row.writeChordSheet(); });
        if (followed) menu.addAction("Clear Lyrics && Chords", &row, [&row] { row.clearFollow(); });
    }
    // The tempo is copied into the handler, so a click applies the number shown in the label even
    // if the analysis has changed since.
    if (const auto tempo = tempoToOffer(take, song.meta, analysis))
        menu.addAction(QString("Use %1 BPM as the Song's Tempo").arg(*tempo), &row,
                       [&row, bpm = *tempo] { row.useTempo(bpm); });
    for (const Alternative& alternative : alternativeTempos(take, song.meta, analysis))
        menu.addAction(alternative.label, &row,
                       [&row, bpm = alternative.bpm] { row.useTempo(bpm); });
    menu.addSeparator();
    QAction* exportItem = menu.addAction("Export…", &row, [&row] {
        if (const auto& open = TakeRow::sheets().exportTake)
            open(row.environment(), row.take(), row.song(), row.window());
    });
    exportItem->setObjectName("exportTake");
    menu.addAction("Show in File Manager", &row, [&row] { row.showInFileManager(); });
    menu.addAction("Delete Take", &row, [&row] { row.deleteTake(); });
}

}  // namespace cadrillo::TakeRowMenu
