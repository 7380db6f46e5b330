#pragma once

// Keeps an engine on the chosen playback output: applied now and again on every
// "cadrillo.playbackOutputChanged".

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace cadrillo {

class AudioEngine;
class UserDefaults;

namespace OutputFollow {

// Applies the chosen output and re-applies it on every notice while `engine` lives; the
// connection ends with `context`.
QMetaObject::Connection follow(const std::weak_ptr<AudioEngine>& engine,
                               const UserDefaults& defaults, QObject* context);
// A running engine is paused, given the chosen output and started again as it last started
// (a start error is dropped; one in the background is told as its starts' are); a stopped
// one only gets the output.
void reapply(AudioEngine& engine, const UserDefaults& defaults);

}  // namespace OutputFollow

}  // namespace cadrillo
