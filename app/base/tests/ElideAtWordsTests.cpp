/*
 * Checks elideAtWords against widths measured with the same metrics it is given, so the expected
 * cuts don't depend on which default font the machine has.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>

#include "app/base/ElideAtWords.h"

using namespace cadrillo;

TEST(ElideAtWords, KeepsWholeWordsThenAnEllipsisOrShowsNothing) {
    const QFontMetricsF metrics{QFont()};
    // The room a text needs in this font, minus a shortfall: 0.5 less is enough to stop a text
    // that just fits.
    const auto room = [&](const char* shown, double less = 0) {
        return metrics.horizontalAdvance(QString::fromUtf8(shown)) - less;
    };
    const QString line = QStringLiteral("Down low where the river bends");
    struct Case {
        QString text;
        double width;
        QString shown;
    };
    // "Down low…" stays at its exact width, half a unit less drops back to "Down…", and half a
    // unit under that leaves nothing. The second case also expects tabs and repeated spaces to
    // come out as single spaces.
    for (const Case& c : {
             Case{line, room("Down low where the river bends"), line},
             Case{QStringLiteral("  Down low\twhere  the river bends "), room("Down low where…"),
                  QStringLiteral("Down low where…")},
             Case{line, room("Down low…"), QStringLiteral("Down low…")},
             Case{line, room("Down low…", 0.5), QStringLiteral("Down…")},
             // A word cut to a few letters reads as another ("Ro" of "Recording").
             Case{line, room("Down…", 0.5), QString()},
             Case{QStringLiteral("Recording"), room("Recording"), QStringLiteral("Recording")},
             Case{QStringLiteral("Recording"), room("Recording", 0.5), QString()},
             Case{QStringLiteral("Cmaj7"), room("Cmaj"), QString()},
             Case{QString(), 0, QString()},
         }) {
        SCOPED_TRACE(c.text.toStdString() + " in " + std::to_string(c.width));
        const QString shown = elideAtWords(c.text, metrics, c.width);
        EXPECT_EQ(shown, c.shown);
        // An empty result measures 0, so this holds even for the case with no room at all.
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width);
    }
}
