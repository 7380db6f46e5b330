/*
 * Shows a mute state and a gain that belong to someone else, and reports what the user does
 * through two callbacks. A click on mute changes nothing here: the owner decides and calls
 * setMuted. The slider moves by itself and reports each new value, while setGain moves it
 * silently, so an owner can answer onGain with setGain without a loop.
 */
#include "app/player/views/MixerRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/player/views/SymbolButton.h"

namespace cadrillo {

namespace {

// One step is 0.001 of gain, as 1500 steps span 0 to 1.5; a gain of 1 sits at step 1000.
constexpr int sliderSteps = 1500;

}  // namespace

MixerRow::MixerRow(const QString& name, int nameWidth, bool oneLine, const QColor& accent,
                   QWidget* parent)
    : QWidget(parent), accent_(accent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    mute_ = new SymbolButton("speaker.wave.2.fill", 14, QSize(22, 22), this);
    name_ = new QLabel(name, this);
    name_->setFont(Font::text(Font::body));
    name_->setFixedWidth(nameWidth);
    name_->setWordWrap(!oneLine);
    Color::setTextColor(name_, Qt::white);
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, sliderSteps);
    slider_->setTracking(true);
    QPalette palette = slider_->palette();
    palette.setColor(QPalette::Highlight, accent_);
    slider_->setPalette(palette);
    row->addWidget(mute_);
    row->addWidget(name_);
    row->addWidget(slider_, 1);
    connect(mute_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a row without callbacks needs this test.
        if (onToggleMute) onToggleMute();
    });
    connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        if (onGain) onGain(value * maxGain / sliderSteps);
    });
    setMuted(false);
    setGain(1);
}

void MixerRow::setName(const QString& name) {
    name_->setText(name);
}

QString MixerRow::name() const {
    return name_->text();
}

void MixerRow::setMuted(bool muted) {
    muted_ = muted;
    mute_->setSymbol(muted ? "speaker.slash.fill" : "speaker.wave.2.fill");
    // The muted ink is read now, so after a change of tone setMuted has to be called again.
    mute_->setSymbolColor(muted ? Color::mutedInk() : accent_);
    mute_->setHelp(muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"));
    slider_->setEnabled(!muted);
}

void MixerRow::setGain(double gain) {
    const QSignalBlocker quiet(slider_);
    // Rounds to the nearest step, and the slider clamps to its range: 0.7 gives step 700, while
    // 2.0 ends at 1500 and reads back as 1.5.
    slider_->setValue(static_cast<int>(std::lround(gain / maxGain * sliderSteps)));
}

double MixerRow::gain() const {
    return slider_->value() * maxGain / sliderSteps;
}

}  // namespace cadrillo
