#include "app/audio/EngineThreads.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/audio/ThreadReaper.h"

namespace cadrillo::EngineThreads {

namespace {

bool endArranged = false;

}  // namespace

void endWithApplication() {
    if (endArranged) return;
    endArranged = true;
    qAddPostRoutine([] {
        endArranged = false;
        ThreadReaper::shared().stop(endBound);
    });
}

void onMainThread(const QPointer<QObject>& context, std::function<void()> step) {
    QCoreApplication* const application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [context, step = std::move(step)] {
            if (context) step();
        },
        Qt::QueuedConnection);
}

}  // namespace cadrillo::EngineThreads
