#include "app/song/views/PendingSave.h"

#include "app/library/LibraryModels.h"

namespace cadrillo {

PendingSave::PendingSave(LibraryModels& models, PackageRef owner, std::string file,
                         std::function<void()> reload)
    : models_(models),
      model_(models.model),
      owner_(owner),
      file_(std::move(file)),
      reload_(std::move(reload)),
      debouncer_(models.model.clock()) {
    arriving_ = models_.cloudFiles.isArriving(file_, owner_);
    models_.texts.registerPendingSave(saveID_, [this] { flush(); });
    QObject::connect(&models_.texts, &LibraryTexts::flushRequestChanged, &context_,
                     [this] { flush(); });
    QObject::connect(&models_.texts, &LibraryTexts::refreshTokenChanged, &context_,
                     [this] { flushAndReload(); });
    QObject::connect(&models_.cloudFiles, &LibraryCloudFiles::syncArrivingChanged, &context_,
                     [this] { arrivingMayHaveChanged(); });
    QObject::connect(&models_.cloudFiles, &LibraryCloudFiles::recordingsArrivingChanged, &context_,
                     [this] { arrivingMayHaveChanged(); });
}

PendingSave::~PendingSave() {
    flush();
    models_.texts.removePendingSave(saveID_);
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
    const bool arriving = models_.cloudFiles.isArriving(file_, owner_);
    if (arriving == arriving_) return;
    arriving_ = arriving;
    flushAndReload();
}

}  // namespace cadrillo
