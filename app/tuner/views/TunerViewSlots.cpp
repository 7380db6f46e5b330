/*
 * Keeps one factory for the button and one for the layer in function-local statics. These are made
 * at first use, so slots can be filled at any point of start-up, and a later factory replaces an
 * earlier one.
 */
#include "app/tuner/views/TunerViewSlots.h"

namespace cadrillo::TunerViewSlots {

namespace {

Factory& buttonFactory() {
    static Factory factory;
    return factory;
}

Factory& layerFactory() {
    static Factory factory;
    return factory;
}

}  // namespace

void setButtonFactory(Factory factory) {
    buttonFactory() = std::move(factory);
}

void setLayerFactory(Factory factory) {
    layerFactory() = std::move(factory);
}

QWidget* makeButton(const ViewEnvironment& environment, QWidget* parent) {
    return buttonFactory() ? buttonFactory()(environment, parent) : nullptr;
}

QWidget* makeLayer(const ViewEnvironment& environment, QWidget* parent) {
    return layerFactory() ? layerFactory()(environment, parent) : nullptr;
}

}  // namespace cadrillo::TunerViewSlots
