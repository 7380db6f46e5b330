#pragma once

// The account settings screen's actions, filled from the account model. A returned
// message is the action's error (none: it worked); a list that is none could not be
// loaded and the screen shows its own failure text.

#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "core/cloud/CloudDevice.h"

namespace cadrillo {

struct AccountActions {
    std::function<QFuture<std::optional<std::vector<CloudDevice>>>()> loadDevices;
    std::function<QFuture<std::optional<QString>>(const QString& name)> rename;
    std::function<QFuture<std::optional<QString>>(const QString& deviceID)> signOutDevice;
    std::function<QFuture<void>()> signOut;
    std::function<QFuture<std::optional<QString>>()> requestDelete;
    std::function<QFuture<std::optional<QString>>()> cancelDelete;
    std::function<QFuture<std::optional<QStringList>>()> loadEmails;
};

}  // namespace cadrillo
