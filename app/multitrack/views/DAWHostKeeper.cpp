#include "app/multitrack/views/DAWHostKeeper.h"

#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWDrummerHost.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"

namespace cadrillo {

DAWHostKeeper::DAWHostKeeper(DAWModel& daw, std::shared_ptr<QObject> host)
    : QObject(&daw), host_(std::move(host)) {}

bool DAWHostKeeper::idle(const DAWRollHost& host, const DAWModel& daw) {
    const bool undo = !daw.undoStack().empty();
    const bool redo = !daw.redoStack().empty();
    return (undo || redo) && host.canUndo() == undo && host.canRedo() == redo;
}

void DAWHostKeeper::keep(DAWModel& daw, std::shared_ptr<DAWRollHost> host) {
    if (!host || idle(*host, daw)) return;
    DAWRollHost* raw = host.get();
    auto* keeper = new DAWHostKeeper(daw, std::move(host));
    // The host announces its history once the last save has ended.
    connect(raw, &RollHost::historyChanged, keeper, [keeper, raw, &daw] {
        if (idle(*raw, daw)) keeper->deleteLater();
    });
}

void DAWHostKeeper::keep(DAWModel& daw, std::shared_ptr<DAWDrummerHost> host) {
    if (!host || host->saving() == 0) return;
    DAWDrummerHost* raw = host.get();
    auto* keeper = new DAWHostKeeper(daw, std::move(host));
    keeper->waitForDrummer(raw);
}

void DAWHostKeeper::waitForDrummer(DAWDrummerHost* host) {
    whenFinished(host->last(), this, [this, host] {
        if (host->saving() == 0)
            deleteLater();
        else
            waitForDrummer(host);
    });
}

}  // namespace cadrillo
