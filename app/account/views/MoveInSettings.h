#pragma once

// The move-in that the account sheet offers: the gate's runner and how to start it.

#include <QPointer>

#include <functional>

#include "app/sync/MoveInRunner.h"

namespace cadrillo {

struct MoveInSettings {
    QPointer<MoveInRunner> runner;
    std::function<void()> start;
};

}  // namespace cadrillo
