/*
 * Two mixer rows write mute and level straight to the player's mixer, and refresh() copies them
 * back, so no mix state is kept here. A row's callback stores the new value first and then calls
 * applyOverlayMix(). The mixer's two signals and a change of tone lead to refresh(), so a change
 * made elsewhere reaches the rows as well.
 */
#include "app/player/views/WithTakeMixer.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/MixerRow.h"

namespace cadrillo {

WithTakeMixer::WithTakeMixer(NowPlayingModel& player, const QColor& accent, QWidget* parent)
    : QWidget(parent), player_(player) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("With take"), this);
    heading->setFont(systemFont(13, QFont::DemiBold));
    Color::followTone(heading, [heading] { Color::setTextColor(heading, Color::mutedInk()); });
    recording_ = new MixerRow(QStringLiteral("Recording"), 110, true, accent, this);
    // Nameless until refresh() gives it the overlay's title.
    overlay_ = new MixerRow(QString(), 110, true, accent, this);
    column->addWidget(heading);
    column->addWidget(recording_);
    column->addWidget(overlay_);

    // Flips the mixer's flag, not the row's own look, which follows in refresh().
    recording_->onToggleMute = [this] {
        player_.mixer().setRecordingMuted(!player_.mixer().recordingMuted());
        player_.mixer().applyOverlayMix();
    };
    recording_->onGain = [this](double gain) {
        player_.mixer().setRecordingGain(gain);
        player_.mixer().applyOverlayMix();
    };
    overlay_->onToggleMute = [this] {
        player_.mixer().setOverlayMuted(!player_.mixer().overlayMuted());
        player_.mixer().applyOverlayMix();
    };
    overlay_->onGain = [this](double gain) {
        player_.mixer().setOverlayGain(gain);
        player_.mixer().applyOverlayMix();
    };
    connect(&player_.mixer(), &NowPlayingMixer::overlayMixChanged, this, &WithTakeMixer::refresh);
    connect(&player_.mixer(), &NowPlayingMixer::overlayChanged, this, &WithTakeMixer::refresh);
    // The constructor makes no direct call to refresh(), so the rows also rely on this
    // registration for their first values.
    Color::followTone(this, [this] { refresh(); });
}

void WithTakeMixer::refresh() {
    const auto& overlay = player_.mixer().overlay();
    // With no overlay the name is empty, while mute and gain are still copied.
    overlay_->setName(overlay ? overlay->title : QString());
    recording_->setMuted(player_.mixer().recordingMuted());
    recording_->setGain(player_.mixer().recordingGain());
    overlay_->setMuted(player_.mixer().overlayMuted());
    overlay_->setGain(player_.mixer().overlayGain());
}

}  // namespace cadrillo
