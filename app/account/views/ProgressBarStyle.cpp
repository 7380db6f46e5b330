/*
 * Builds a progress bar's style sheet inside the step handed to Color::followTone, so the colours
 * are read whenever that step runs and are not fixed by the call to apply.
 */
#include "app/account/views/ProgressBarStyle.h"

#include <QProgressBar>

#include "app/kit/Color.h"

namespace cadrillo::ProgressBarStyle {

void apply(QProgressBar* bar) {
    Color::followTone(bar, [bar] {
        // Red, green and blue go in as 0 to 255, the alpha as a fraction from 0 to 1.
        const QColor track = Color::cardFill();
        bar->setStyleSheet(
            QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: "
                           "rgba(%1, %2, %3, %4); } QProgressBar::chunk { border-radius: 3px; "
                           "background: %5; }")
                .arg(track.red())
                .arg(track.green())
                .arg(track.blue())
                .arg(track.alphaF())
                .arg(Color::defaultAccent().name()));
    });
}

}  // namespace cadrillo::ProgressBarStyle
