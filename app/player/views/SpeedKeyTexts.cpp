/*
 * Turns one reading of speed, key and tempo into the chips' texts and the flags for their buttons.
 * It works from its argument alone, so the same reading gives the same result. The two changed
 * flags come first, because captions, values and visibility all follow from them.
 */
#include "app/player/views/SpeedKeyTexts.h"

#include <cmath>

namespace cadrillo {

namespace {

QString keyName(const MusicalKey& key) {
    return QString::fromStdString(key.name());
}

}  // namespace

SpeedKeyTexts SpeedKeyTexts::of(const SpeedKeyReading& reading) {
    SpeedKeyTexts texts;
    // The tolerance absorbs small rounding in the rate: 1.0005 counts as unchanged, while one step
    // to 0.99 counts as changed.
    texts.speedChanged = std::abs(reading.rate - 1) > 0.001;
    texts.keyChanged = reading.semitones != 0;
    if (reading.baseBPM) {
        texts.speedValue = QString::number(reading.currentBPM) + QStringLiteral(" BPM");
        texts.speedCaption = texts.speedChanged
                                 ? QStringLiteral("from ") + QString::number(*reading.baseBPM)
                                 : QStringLiteral("tempo");
    } else {
        // Rounding matters because 1.15 * 100 falls just below 115 in floating point and would be
        // cut to 114.
        texts.speedValue = QString::number(std::lround(reading.rate * 100)) + QStringLiteral("%");
        texts.speedCaption = QStringLiteral("speed");
    }
    if (texts.keyChanged) {
        // The sign is written for both directions, as in "+2" or "-3", with the key reached after
        // it when known.
        texts.keyValue = QString::asprintf("%+d", reading.semitones);
        if (reading.currentKey)
            texts.keyValue += QStringLiteral(" · ") + keyName(*reading.currentKey);
        texts.keyCaption = reading.baseKey ? QStringLiteral("from ") + keyName(*reading.baseKey)
                                           : QStringLiteral("half steps");
    } else {
        texts.keyValue = reading.baseKey ? keyName(*reading.baseKey) : QStringLiteral("original");
        texts.keyCaption = QStringLiteral("key");
    }
    texts.showsRevertRow = texts.speedChanged || texts.keyChanged;
    // From 120 down to 110 the button shows while the metronome is at 120 and goes once it is at
    // 110. A key change alone does not bring it up.
    texts.showsClick =
        texts.speedChanged && reading.baseBPM && reading.currentBPM != reading.metronomeBPM;
    texts.clickTitle = QStringLiteral("Click at %1").arg(reading.currentBPM);
    return texts;
}

}  // namespace cadrillo
