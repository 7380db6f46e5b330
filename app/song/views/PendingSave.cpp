#include "app/song/views/PendingSave.h"

#include "app/library/AppModel.h"

namespace cadrillo {

PendingSave::PendingSave(AppModel& model, PackageRef owner, std::string file,
                         std::function<void()> reload)
    : model_(model),
      owner_(owner),
      file_(std::move(file)),
      reload_(std::move(reload)),
      debouncer_(model.clock()) {
    arriving_ = model_.isArriving(file_, owner_);
    model_.registerPendingSave(saveID_, [this] { flush(); });
    QObject::connect(&model_, &AppModel::flushRequestChanged, &context_, [this] { flush(); });
    QObject::connect(&model_, &AppModel::refreshTokenChanged, &context_,
                     [this] { flushAndReload(); });
    QObject::connect(&model_, &AppModel::syncArrivingChanged, &context_,
                     [this] { arrivingMayHaveChanged(); });
    QObject::connect(&model_, &AppModel::recordingsArrivingChanged, &context_,
                     [this] { arrivingMayHaveChanged(); });
}

PendingSave::~PendingSave() {
    flush();
    model_.removePendingSave(saveID_);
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

void PendingSave::arrivingMayHaveChanged() {
    const bool arriving = model_.isArriving(file_, owner_);
    if (arriving == arriving_) return;
    arriving_ = arriving;
    flushAndReload();
}

}  // namespace cadrillo
