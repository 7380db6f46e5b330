/*
 * Sets a button's text and icon together for a play state, so nothing of the previous state
 * remains, whatever the order of the calls. The button's enabled state and its click handling are
 * left untouched.
 */
#include "app/kit/PlayState.h"

#include "app/kit/SymbolIcons.h"

namespace cadrillo {

void showPlayState(QAbstractButton& button, PlayState state, const QColor& ink) {
    switch (state) {
        case PlayState::play:
            button.setText(QStringLiteral("Play"));
            button.setIcon(SymbolIcons::icon("play.fill", 13, ink));
            return;
        case PlayState::stop:
            button.setText(QStringLiteral("Stop"));
            button.setIcon(SymbolIcons::icon("stop.fill", 13, ink));
            return;
        case PlayState::loading:
            button.setText(QStringLiteral("Loading\u2026"));
            button.setIcon(SymbolIcons::icon("clock.arrow.circlepath", 13, ink));
            return;
    }
}

}  // namespace cadrillo
