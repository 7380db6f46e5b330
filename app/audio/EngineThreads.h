#pragma once

// The audio engines' threads as the application sees them: their calls to the main thread,
// and their end with the application object.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

namespace cadrillo::EngineThreads {

// How long the application's end waits for engine threads still finishing, such as one
// inside a call to a sound server that hangs.
inline constexpr std::chrono::milliseconds endBound{2000};

// Has the reaper of engine threads stopped as the application object goes, waiting at
// most endBound for what still runs. Main thread; once per application object is enough.
void endWithApplication();

// Runs `step` on the main thread by a queued call, unless `context` is gone by then. From
// any thread: posted to the application object, never to the context, which may be freed
// on the main thread meanwhile; the guard, made on the main thread, is read there.
void onMainThread(const QPointer<QObject>& context, std::function<void()> step);

}  // namespace cadrillo::EngineThreads
