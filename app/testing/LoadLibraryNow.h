#pragma once

// Loads the open library here and now, for tests that change files behind the model's back
// and want the snapshot to show them before the next step. The application itself never
// loads the whole library on the main thread. Background reloads under way are waited for
// first, so none installs an older read afterwards.

#include <QCoreApplication>
#include <QEventLoop>

#include <exception>
#include <utility>

#include "app/library/AppModel.h"
#include "core/library/LibraryLoad.h"

namespace cadrillo {

inline void loadLibraryNow(AppModel& model) {
    while (model.reloadsRunning() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!model.library()) return;
    try {
        AppModel::Loaded loaded;
        loaded.fingerprint = AppModel::libraryFingerprint(model.library()->root());
        loaded.snapshot = LibraryLoad(*model.library()).load();
        model.applyLoad(std::move(loaded));
    } catch (const std::exception& error) {
        model.reportError(error);
    }
}

}  // namespace cadrillo
