#pragma once

#include <QPointer>

#include <functional>

#include "app/sync/MoveInRunner.h"

namespace cadrillo {

// The move-in that the account sheet offers: the gate's runner and how to start it.
struct MoveInSettings {
    QPointer<MoveInRunner> runner;
    std::function<void()> start;
};

}  // namespace cadrillo
