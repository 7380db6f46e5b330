/*
 * Follows current takes that have neither timeline yet, on a timer that arms itself again after
 * each pass. A pass walks the snapshot's songs, hands at most one take to TakeFollowing and
 * returns. The set of tried ids is shared with the clearing of results and keeps later passes off
 * those takes.
 */
#include "app/follow/TakeAutoFollow.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/follow/TakeFollowing.h"
#include "app/library/AppModel.h"
#include "app/takes/TakesModel.h"
#include "core/follow/FollowSources.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

TakeAutoFollow::TakeAutoFollow(AppModel& model, TakesModel& takes, TakeFollowing& following)
    : model_(model), takes_(takes), following_(following) {}

void TakeAutoFollow::autoFollow(const std::vector<std::string>& arguments) {
    if (loop_) return;
    for (const auto& argument : arguments)
        if (argument.find("SelfTest") != std::string::npos ||
            argument.find("debug") != std::string::npos || argument.starts_with("-autoplay"))
            return;
    loop_ = true;
    model_.clock()->singleShot(autoFollowDelay, this, [this] { autoFollowTick(); });
}

void TakeAutoFollow::autoFollowTick() {
    autoFollowPass();
    model_.clock()->singleShot(autoFollowInterval, this, [this] { autoFollowTick(); });
}

void TakeAutoFollow::autoFollowPass() {
    // A busy moment costs nothing but this pass, as the next tick looks again.
    if (following_.followJob() || takes_.phase() != TakesModel::Phase::idle) return;
    for (const SongNode* song : model_.snapshot().allSongs()) {
        const auto& id = song->meta.currentTakeID;
        if (!song->meta.followIsOn() || !id || tried_.contains(*id)) continue;
        const auto takes = song->takes();
        const auto take = std::find_if(takes.begin(), takes.end(),
                                       [&](const Take& each) { return each.id == *id; });
        if (take == takes.end() || take->chordTimeline || take->lyricTimeline) continue;
        // The file checked is the one the chords would be heard in, which need not be the take's
        // own.
        const Take source = FollowSources::takes(*take, takes).chords;
        const auto file = FileNaming::joinStoredName(song->takesFolder(), source.file);
        std::error_code error;
        // A file still missing or empty is tried again at a later pass.
        if (!file || !(fs::file_size(*file, error) > 0) || error) continue;
        // Marked before the follow starts, so a take whose follow fails is not started again ten
        // seconds later.
        tried_.insert(*id);
        following_.follow(*take, *song, true);
        return;
    }
}

}  // namespace cadrillo
