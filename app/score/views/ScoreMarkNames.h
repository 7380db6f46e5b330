#pragma once

// The names the toolbar and the Markings menu give the dynamics and articulations, and
// the Ctrl+Alt keys of the dynamics that have one.

#include <QChar>
#include <QString>

#include <optional>

#include "core/score/ScoreMarks.h"

namespace cadrillo {

// "Pianississimo", "Pianissimo", ... "Fortepiano".
QString dynamicName(Dynamic dynamic);
// The digit that goes with Ctrl+Alt; none for sf and fz.
std::optional<QChar> dynamicKey(Dynamic dynamic);
// The name, then the key in brackets where there is one: "Pianissimo (Ctrl+Alt+2)".
QString dynamicNameWithKey(Dynamic dynamic);

// The Shift key of an articulation (S, N, V, O), none for staccatissimo and fermata.
std::optional<QChar> articulationKey(Articulation articulation);
// "Staccato (⇧S)", "Fermata".
QString articulationHelp(Articulation articulation);

}  // namespace cadrillo
