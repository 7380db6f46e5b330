#pragma once

// Sets an observed field and emits the object's change signal, only when the value changes.

#include <utility>

namespace cadrillo {

template <class Object, class T, class Signal>
void assignObserved(Object* object, T& field, T value, Signal signal) {
    if (field == value) return;
    field = std::move(value);
    emit(object->*signal)();
}

}  // namespace cadrillo
