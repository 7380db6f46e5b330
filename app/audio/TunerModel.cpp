/*
 * Holds the tuner's open state and its reference pitch, which is read from the settings once, at
 * construction.
 */
#include "app/audio/TunerModel.h"

#include <charconv>
#include <cmath>

#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

double storedReference(const UserDefaults& defaults) {
    const auto text = defaults.data(TunerModel::referenceKey);
    if (!text) return TunerModel::standardReference;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must be a number, so "440 Hz" falls back to the standard. NaN would slip past
    // both range comparisons, hence the finite check.
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value) ||
        value < TunerModel::lowestReference || value > TunerModel::highestReference)
        return TunerModel::standardReference;
    return value;
}

}  // namespace

TunerModel::TunerModel(TakesModel& takes, const UserDefaults& defaults, QObject* parent)
    : QObject(parent), takes_(takes), reference_(storedReference(defaults)) {}

void TunerModel::open() {
    setOpen(true);
}

void TunerModel::close() {
    setOpen(false);
}

void TunerModel::setOpen(bool open) {
    // Signals only on a real change, after the new state is stored, so listeners read the current
    // value.
    if (open == isOpen_) return;
    isOpen_ = open;
    emit isOpenChanged();
}

}  // namespace cadrillo
