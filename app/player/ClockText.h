#pragma once

// Seconds floored to whole seconds as "m:ss": 75.9 → "1:15".

#include <QString>

namespace cadrillo {

QString clockText(double seconds);

}  // namespace cadrillo
