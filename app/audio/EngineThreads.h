#pragma once

// The audio engines' threads as the application sees them: their calls to the engine's
// owner on the main thread, and their end with the application object.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace cadrillo {
class AudioEngine;
}

namespace cadrillo::EngineThreads {

// How long the application's end waits for engine threads still finishing, such as one
// inside a call to a sound server that hangs.
inline constexpr std::chrono::milliseconds endBound{2000};

// Has the reaper of engine threads stopped as the application object goes, waiting at
// most endBound for what still runs. Main thread; once per application object is enough.
void endWithApplication();

// Has the engine's calls from its threads (a device came or went, a start in the background
// failed) run on the main thread, through MainThreadAnswer: while `owner` (of the main
// thread) lives, never once it has gone. Replaces what the engine told before.
void answerOwner(AudioEngine& engine, QObject* owner, std::function<void()> configurationChanged,
                 std::function<void(std::uint64_t start, const std::string& reason)> startFailed);

}  // namespace cadrillo::EngineThreads
