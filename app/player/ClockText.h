#pragma once

#include <QString>

namespace cadrillo {

// Seconds floored to whole seconds as "m:ss": 75.9 → "1:15".
QString clockText(double seconds);

}  // namespace cadrillo
