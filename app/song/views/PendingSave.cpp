/*
 * Runs the one waiting save of an editing card at the right moment. A scheduled save goes through
 * the debouncer; if it returns false it moves to failed_, where the next flush picks it up. Flush
 * requests, refresh tokens and changes in sync arrival all lead to flush(), the last two followed
 * by a reload.
 */
#include "app/song/views/PendingSave.h"

#include "app/library/AppModel.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/library/LibraryTexts.h"

namespace cadrillo {

PendingSave::PendingSave(AppModel& model, LibraryTexts& texts, LibraryCloudFiles& cloudFiles,
                         PackageRef owner, std::string file, std::function<void()> reload)
    : texts_(texts),
      cloudFiles_(cloudFiles),
      owner_(owner),
      file_(std::move(file)),
      reload_(std::move(reload)),
      debouncer_(model.clock()) {
    // Taken before the signals are connected, so the first one is compared with the state the card
    // was opened in.
    arriving_ = cloudFiles_.isArriving(file_, owner_);
    texts_.registerPendingSave(saveID_, [this] { flush(); });
    QObject::connect(&texts_, &LibraryTexts::flushRequestChanged, &context_, [this] { flush(); });
    QObject::connect(&texts_, &LibraryTexts::refreshTokenChanged, &context_,
                     [this] { flushAndReload(); });
    QObject::connect(&cloudFiles_, &LibraryCloudFiles::syncArrivingChanged, &context_,
                     [this] { arrivingMayHaveChanged(); });
    QObject::connect(&cloudFiles_, &LibraryCloudFiles::recordingsArrivingChanged, &context_,
                     [this] { arrivingMayHaveChanged(); });
}

PendingSave::~PendingSave() {
    flush();
    texts_.removePendingSave(saveID_);
}

void PendingSave::schedule(Save save, bool immediately) {
    failed_.reset();
    debouncer_.schedule(typingPause, [this, save = std::move(save)] {
        if (!save()) failed_ = save;
    });
    if (immediately) debouncer_.flush();
}

void PendingSave::cancel() {
    debouncer_.cancel();
    failed_.reset();
}

void PendingSave::flush() {
    if (debouncer_.isPending()) {
        debouncer_.flush();
        // Returning here keeps a save that failed just now from being run twice in one flush.
        return;
    }
    if (!failed_) return;
    Save save = std::move(*failed_);
    failed_.reset();
    if (!save()) failed_ = std::move(save);
}

void PendingSave::flushAndReload() {
    flush();
    if (reload_) reload_();
}

// Both arriving signals end here whatever file they concern; only a change for this file flushes
// and reloads.
void PendingSave::arrivingMayHaveChanged() {
    const bool arriving = cloudFiles_.isArriving(file_, owner_);
    if (arriving == arriving_) return;
    arriving_ = arriving;
    flushAndReload();
}

}  // namespace cadrillo
