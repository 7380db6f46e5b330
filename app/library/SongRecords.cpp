/*
 * Writes a change to one song's record, then starts a reload of the library, even when the write
 * failed.
 */
#include "app/library/SongRecords.h"

#include "app/library/AppModel.h"

namespace cadrillo {

SongRecords::SongRecords(AppModel& model) : model_(model) {}

bool SongRecords::changeSong(const UUID& songID, const std::function<void(SongMeta&)>& change) {
    const auto folder = model_.url(PackageRef::song(songID));
    const auto& library = model_.library();
    if (!folder || !library) return false;
    // Set only after `updateMeta` returns, so a caught exception is reported and leaves it false.
    bool written = false;
    try {
        Library handle = *library;
        handle.updateMeta<SongMeta>(*folder, change);
        written = true;
    } catch (const std::exception& error) {
        model_.reportError(error);
    }
    model_.reloadThen({});
    return written;
}

}  // namespace cadrillo
