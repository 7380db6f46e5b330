/*
 * Holds a shared reference to a host and drops it by deleting itself once no save is pending.
 * keep() creates a keeper only for a host that is still saving, and waitFor() repeats until the
 * count is zero.
 */
#include "app/multitrack/views/DAWHostKeeper.h"

#include "app/base/WhenFinished.h"
#include "app/multitrack/DAWDrummerHost.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/DAWRollHost.h"

namespace cadrillo {

DAWHostKeeper::DAWHostKeeper(DAWModel& daw, std::shared_ptr<QObject> host)
    : QObject(&daw), host_(std::move(host)) {}

template <class Host>
void DAWHostKeeper::waitFor(Host* host) {
    // Each round asks for last() afresh, so a save queued during the wait is waited for too.
    whenFinished(host->last(), this, [this, host] {
        if (host->saving() == 0)
            deleteLater();
        else
            waitFor(host);
    });
}

void DAWHostKeeper::keep(DAWModel& daw, std::shared_ptr<DAWRollHost> host) {
    if (!host || host->saving() == 0) return;
    // Taken before the move below empties the shared pointer; the keeper's own reference keeps it
    // valid.
    DAWRollHost* raw = host.get();
    auto* keeper = new DAWHostKeeper(daw, std::move(host));
    keeper->waitFor(raw);
}

void DAWHostKeeper::keep(DAWModel& daw, std::shared_ptr<DAWDrummerHost> host) {
    if (!host || host->saving() == 0) return;
    DAWDrummerHost* raw = host.get();
    auto* keeper = new DAWHostKeeper(daw, std::move(host));
    keeper->waitFor(raw);
}

}  // namespace cadrillo
