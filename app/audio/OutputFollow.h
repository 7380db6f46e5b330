#pragma once

// Keeps an engine on the chosen playback output: applied now and again on every
// "cadrillo.playbackOutputChanged". The devices are listed on the engine's opening thread,
// so the window never waits for the sound system; the answer is put on the engine on the
// main thread.

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace cadrillo {

class AudioEngine;
class UserDefaults;

namespace OutputFollow {

// Applies the chosen output and re-applies it on every notice while `engine` lives; the
// connection ends with `context`, and an answer that comes back once it is gone is dropped.
QMetaObject::Connection follow(const std::weak_ptr<AudioEngine>& engine,
                               const UserDefaults& defaults, QObject* context);
// Once the chosen output is known: a running engine not on it is paused, given it and
// started again as it last started (a start error is dropped; one in the background is told
// as its starts' are); a stopped one only gets the output. Nothing once `context` is gone.
void reapply(const std::shared_ptr<AudioEngine>& engine, const UserDefaults& defaults,
             QObject* context);

}  // namespace OutputFollow

}  // namespace cadrillo
