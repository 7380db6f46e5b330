/*
 * Wraps the stem split model in callbacks that a follow can call without knowing the model. They
 * share one weak pointer, so after the model is gone they do nothing or give an empty answer.
 */
#include "app/analysis/FollowSplitting.h"

#include <QPointer>

#include <optional>
#include <set>
#include <stop_token>

#include "app/analysis/StemSplitModel.h"

namespace cadrillo::FollowSplitting {

TakeFollowing::Splitter through(StemSplitModel& stems) {
    const QPointer<StemSplitModel> weak(&stems);
    TakeFollowing::Splitter splitter;
    splitter.available = [weak] { return !weak.isNull(); };
    splitter.running = [weak] { return weak && weak->isBusy(); };
    splitter.start = [weak](const Take& take, const SongNode& song) {
        if (weak)
            weak->start(take, song,
                        std::set<StemPart>(StemSplitModel::separableParts.begin(),
                                           StemSplitModel::separableParts.end()));
    };
    // Reading also clears the message, so one failure is handed over once.
    splitter.takeError = [weak]() -> std::optional<QString> {
        if (!weak) return std::nullopt;
        auto message = weak->errorMessage();
        weak->setErrorMessage(std::nullopt);
        return message;
    };
    splitter.clearError = [weak] {
        if (weak) weak->setErrorMessage(std::nullopt);
    };
    splitter.cancel = [weak] {
        if (!weak || !weak->task()) return;
        // task() gives only a const source; the copy shares its stop state, so the request reaches
        // the running split.
        std::stop_source stop = *weak->task();
        stop.request_stop();
    };
    return splitter;
}

}  // namespace cadrillo::FollowSplitting
