#pragma once

// Keeps an engine on the chosen playback output: applied now and again on every
// "cadrillo.playbackOutputChanged".

#include <QMetaObject>
#include <QObject>

#include <memory>

class QThreadPool;

namespace cadrillo {

class AudioEngine;
class UserDefaults;

namespace OutputFollow {

// Applies the chosen output and re-applies it on every notice while `engine` lives; the
// connection ends with `context`.
QMetaObject::Connection follow(const std::weak_ptr<AudioEngine>& engine,
                               const UserDefaults& defaults, QObject* context);
// As follow, with the chosen output looked up on `pool`, so the calling thread never waits
// for the sound system: the output is put on the engine when the answer is back, unless
// `context` is gone by then or a notice came first.
QMetaObject::Connection followLater(const std::weak_ptr<AudioEngine>& engine,
                                    const UserDefaults& defaults, QObject* context,
                                    QThreadPool& pool);
// A running engine is paused, given the chosen output and started again as it last started
// (a start error is dropped; one in the background is told as its starts' are); a stopped
// one only gets the output.
void reapply(AudioEngine& engine, const UserDefaults& defaults);

}  // namespace OutputFollow

}  // namespace cadrillo
