/*
 * Passes the selected song's click fields on to the metronome and decides what its panel offers
 * for a song. Selection and snapshot changes both lead to adopt, which notes the fields in
 * adopted_ and hands the song over; whether it is taken at once or has to wait is the metronome's
 * decision. The static offer and accept work from their arguments alone.
 */
#include "app/metronome/ClickFollowsSong.h"

#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRecords.h"
#include "app/metronome/MetronomeModel.h"
#include "core/library/LibrarySnapshot.h"
#include "core/library/SongNode.h"

namespace cadrillo {

ClickFollowsSong::ClickFollowsSong(MetronomeModel& metronome, AppModel& model,
                                   LibrarySelection& selection, QObject* parent)
    : QObject(parent), metronome_(metronome), model_(model), selection_(selection) {
    connect(&selection_, &LibrarySelection::selectionChanged, this,
            &ClickFollowsSong::selectionChanged);
    connect(&model_, &AppModel::snapshotChanged, this, &ClickFollowsSong::snapshotChanged);
    if (const SongNode* song = selectedSong()) adopt(*song);
}

ClickFollowsSong::Offer ClickFollowsSong::offer(const MetronomeModel& metronome,
                                                const SongNode* song) {
    if (!song) return Offer::none;
    const auto& pending = metronome.pendingSong();
    // Asked before the settings are compared: a waiting song differs from the click, so the other
    // order would offer to overwrite it with the old tempo.
    if (pending && pending->id == song->id()) return Offer::switchToSong;
    return metronome.settings().matches(song->meta) ? Offer::none : Offer::saveToSong;
}

void ClickFollowsSong::accept(MetronomeModel& metronome, SongRecords& records,
                              const SongNode& song) {
    switch (offer(metronome, &song)) {
        case Offer::none:
            return;
        case Offer::switchToSong:
            return metronome.switchToPendingSong();
        case Offer::saveToSong: {
            const MetronomeSettings settings = metronome.settings();
            records.changeSong(song.id(),
                               [&settings](SongMeta& meta) { settings.writeToSong(meta); });
            return;
        }
    }
}

ClickFollowsSong::ClickFields ClickFollowsSong::fieldsOf(const SongNode& song) {
    const SongMeta& meta = song.meta;
    return ClickFields{song.id(), meta.bpm, meta.timeSignature, meta.subdivision, meta.accents};
}

const SongNode* ClickFollowsSong::selectedSong() const {
    const auto& selection = selection_.selection();
    if (!selection || selection->kind() != SidebarItem::Kind::song) return nullptr;
    return model_.snapshot().song(selection->id());
}

void ClickFollowsSong::selectionChanged() {
    // Cleared first, so that selecting something other than a song leaves no old fields behind.
    adopted_.reset();
    if (const SongNode* song = selectedSong()) adopt(*song);
}

void ClickFollowsSong::snapshotChanged() {
    // An empty adopted_ equals no fields, so a song selected before the snapshot contained it is
    // adopted as soon as it appears.
    const SongNode* song = selectedSong();
    // Only a change of what the click takes counts: a title or a lyric saved leaves the
    // click's own settings alone.
    if (!song || adopted_ == fieldsOf(*song)) return;
    adopt(*song);
}

void ClickFollowsSong::adopt(const SongNode& song) {
    // Noted before the hand-over, since adoptSong emits signals: a slot leading back to
    // snapshotChanged then finds nothing new.
    adopted_ = fieldsOf(song);
    metronome_.adoptSong(song.id(), song.meta);
}

}  // namespace cadrillo
