#pragma once

// Where the library window takes the tuner's button (placed just before the metronome
// circle) and the tuner's layer (over the window's content) from. The tuner's views
// fill the slots; an empty slot places nothing.

#include <functional>

class QWidget;

namespace cadrillo {

struct ViewEnvironment;

namespace TunerViewSlots {

using Factory = std::function<QWidget*(const ViewEnvironment& environment, QWidget* parent)>;

void setButtonFactory(Factory factory);
void setLayerFactory(Factory factory);
// None while the slot is empty.
QWidget* makeButton(const ViewEnvironment& environment, QWidget* parent);
QWidget* makeLayer(const ViewEnvironment& environment, QWidget* parent);

}  // namespace TunerViewSlots

}  // namespace cadrillo
