/*
 * Turns each corkboard action into one edit of the song's SongMeta, passed as a function to
 * SongRecords::changeSong. The card logic itself lies in SongCorkboard; this class keeps no state
 * beyond its two references, so both must outlive it.
 */
#include "app/library/CorkboardEdits.h"

#include "app/library/AppModel.h"
#include "app/library/SongRecords.h"
#include "core/model/CorkboardFiles.h"
#include "core/model/SongCorkboard.h"

namespace cadrillo {

CorkboardEdits::CorkboardEdits(AppModel& model, SongRecords& records)
    : model_(model), records_(records) {}

void CorkboardEdits::setCorkboardOn(bool on, UUID songID) {
    records_.changeSong(songID, [on](SongMeta& meta) { SongCorkboard::setCorkboardOn(meta, on); });
}

void CorkboardEdits::setCardFrame(std::string_view key, UUID songID, double x, double y,
                                  double width, double height) {
    // The edit captures the key and the numbers by reference, so it must not be kept beyond this
    // call.
    records_.changeSong(songID, [&](SongMeta& meta) {
        SongCorkboard::setCardFrame(meta, key, CardFrame{x, y, width, height});
    });
}

void CorkboardEdits::tidyCorkboard(UUID songID) {
    records_.changeSong(songID, [](SongMeta& meta) { SongCorkboard::tidyCorkboard(meta); });
}

void CorkboardEdits::arrangeCorkboard(UUID songID, CorkboardLayout::SortOrder order) {
    const SongNode* song = model_.snapshot().song(songID);
    if (!song) return;
    // The dates come from the song's folder and its snapshot record, gathered before the edit
    // begins.
    const LastEditedDates dates = CorkboardFiles::cardFileInfo(song->url, song->meta);
    records_.changeSong(
        songID, [&](SongMeta& meta) { SongCorkboard::arrangeCorkboard(meta, order, dates); });
}

}  // namespace cadrillo
