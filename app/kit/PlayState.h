#pragma once

// What a Play button says: Play; Stop while what it plays plays; "Loading…" while the
// sounds it is to play load, when a press does nothing more.

#include <QAbstractButton>
#include <QColor>

namespace cadrillo {

enum class PlayState { play, stop, loading };

// The button's text and its icon, drawn in `ink`.
void showPlayState(QAbstractButton& button, PlayState state, const QColor& ink);

}  // namespace cadrillo
