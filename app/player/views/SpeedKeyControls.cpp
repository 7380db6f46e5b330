/*
 * Shows the player's speed and key and passes button presses on to the player's speed object.
 * Control runs in a circle: a press changes a model, the model's signal calls refresh(), and
 * refresh() reads everything anew and rewrites the chips. No handler writes a text itself, and no
 * speed or key is kept here. What to say and what to show is decided by SpeedKeyTexts::of(), so
 * refresh() only copies its answer into the widgets.
 */
#include "app/player/views/SpeedKeyControls.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/library/AppModel.h"
#include "app/metronome/MetronomeModel.h"
#include "app/player/NowPlayingModel.h"
#include "app/player/views/OneLineLabel.h"
#include "app/player/views/PlayerColors.h"
#include "app/player/views/SymbolButton.h"

namespace cadrillo {

namespace {

// The button belongs to the given parent. Its text colour is set by the style sheet, with a
// fainter white while pressed.
QPushButton* plainTextButton(const QString& title, const QString& help, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(help);
    button->setFont(systemFont(13, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border: none; background: transparent; padding: 2px; }"
        "QPushButton:pressed { color: rgba(255, 255, 255, 150); }"));
    return button;
}

}  // namespace

SpeedKeyControls::Chip::Chip(const QString& slower, const QString& faster, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    minus_ = new SymbolButton("minus", 11, QSize(30, 34), this);
    minus_->setHelp(slower);
    plus_ = new SymbolButton("plus", 11, QSize(30, 34), this);
    plus_->setHelp(faster);
    auto* texts = new QWidget(this);
    // A fixed width holds the minus and plus still while the text between them changes length.
    texts->setFixedWidth(92);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    value_ = new OneLineLabel(systemFont(14, QFont::DemiBold), Qt::white, texts);
    value_->setAlignment(Qt::AlignCenter);
    value_->setMinimumScale(0.7);
    caption_ = new OneLineLabel(systemFont(11), PlayerColors::white(0.55), texts);
    caption_->setAlignment(Qt::AlignCenter);
    // This stretch and the one after the caption keep the two lines together at mid-height.
    column->addStretch();
    column->addWidget(value_);
    column->addWidget(caption_);
    column->addStretch();
    row->addWidget(minus_);
    row->addWidget(texts);
    row->addWidget(plus_);
}

void SpeedKeyControls::Chip::setBright(bool bright) {
    if (bright == bright_) return;
    bright_ = bright;
    update();
}

void SpeedKeyControls::Chip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(PlayerColors::white(bright_ ? 0.24 : 0.1));
    // Half the height as the radius makes both ends full half circles, whatever height the layout
    // gives.
    const double radius = height() / 2.0;
    painter.drawRoundedRect(rect(), radius, radius);
}

SpeedKeyControls::SpeedKeyControls(NowPlayingModel& player, MetronomeModel& metronome,
                                   QWidget* parent)
    : QWidget(parent), player_(player), metronome_(metronome) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    speed_ = new Chip(QStringLiteral("Slower"), QStringLiteral("Faster"), this);
    key_ = new Chip(QStringLiteral("Down a half step"), QStringLiteral("Up a half step"), this);
    chips->addStretch();
    chips->addWidget(speed_);
    chips->addWidget(key_);
    chips->addStretch();
    column->addLayout(chips);

    // The revert and click buttons share this row, so hiding it hides both, whatever the click
    // button's own visibility is.
    revertRow_ = new QWidget(this);
    auto* revertLine = new QHBoxLayout(revertRow_);
    revertLine->setContentsMargins(0, 0, 0, 0);
    revertLine->setSpacing(18);
    revert_ =
        plainTextButton(QStringLiteral("Revert to Original"),
                        QStringLiteral("Back to the recording's own speed and key"), revertRow_);
    // It has no title yet because the title holds the tempo, which refresh() fills in.
    click_ =
        plainTextButton(QString(), QStringLiteral("Set the metronome to this tempo"), revertRow_);
    revertLine->addStretch();
    revertLine->addWidget(revert_);
    revertLine->addWidget(click_);
    revertLine->addStretch();
    column->addWidget(revertRow_);

    connect(speed_->minus(), &QAbstractButton::clicked, this, [this] { stepSpeed(-1); });
    connect(speed_->plus(), &QAbstractButton::clicked, this, [this] { stepSpeed(1); });
    connect(key_->minus(), &QAbstractButton::clicked, this, [this] { stepKey(-1); });
    connect(key_->plus(), &QAbstractButton::clicked, this, [this] { stepKey(1); });
    // Rate 1 and zero half steps are the values that SpeedKeyTexts counts as unchanged, so the
    // refresh that follows also hides this row.
    connect(revert_, &QPushButton::clicked, this, [this] {
        player_.speed().setRate(1);
        player_.speed().setSemitones(0);
    });
    connect(click_, &QPushButton::clicked, this, [this] {
        const auto bpm = player_.speed().currentBPM();
        // Without a known tempo there is nothing to hand over, and the metronome keeps its own.
        if (!bpm) return;
        // The settings are copied whole and only the tempo is replaced, so the metronome's other
        // choices survive.
        MetronomeSettings settings = metronome_.settings();
        settings.bpm = MeterBPM(*bpm);
        metronome_.setSettings(std::move(settings));
    });

    // One loop can serve both signals because they have the same signature, and so the same
    // pointer type.
    for (const auto signal : {&NowPlayingSpeed::rateChanged, &NowPlayingSpeed::semitonesChanged})
        connect(&player_.speed(), signal, this, &SpeedKeyControls::refresh);
    // The queue and the library are watched too, so that the base tempo and key shown are read
    // again when either changes.
    connect(&player_, &NowPlayingModel::queueChanged, this, &SpeedKeyControls::refresh);
    connect(&player_.model(), &AppModel::snapshotChanged, this, &SpeedKeyControls::refresh);
    // The click button depends on the metronome's tempo: it has to go once the metronome reaches
    // the player's tempo, and return when it leaves it.
    connect(&metronome_, &MetronomeModel::settingsChanged, this, &SpeedKeyControls::refresh);
    // Fills the chips the first time, as no signal has come yet. It must follow the creation of
    // all the widgets it writes to.
    refresh();
}

SpeedKeyReading SpeedKeyControls::reading(const NowPlayingModel& player,
                                          const MetronomeModel& metronome) {
    SpeedKeyReading reading;
    reading.rate = player.speed().rate();
    reading.semitones = player.speed().semitones();
    // A missing base tempo stays empty instead of becoming 0, since its absence is what switches
    // the chip from BPM to percent.
    if (const auto base = player.speed().baseBPM())
        reading.baseBPM = static_cast<std::int64_t>(*base);
    // The 0 stands in for an unknown tempo. It is not displayed, because both the BPM text and the
    // click button need a base tempo.
    reading.currentBPM = player.speed().currentBPM().value_or(0);
    reading.baseKey = player.speed().baseKey();
    reading.currentKey = player.speed().currentKey();
    reading.metronomeBPM = metronome.settings().bpm.value();
    return reading;
}

void SpeedKeyControls::stepSpeed(int step) {
    // With a tempo the step is a whole beat, so 120 goes to 119 or 121. Without one it is a
    // hundredth of the rate, so 1.0 goes to 0.99 or 1.01.
    if (player_.speed().baseBPM()) {
        player_.speed().setBPM(player_.speed().currentBPM().value_or(0) + step);
    } else {
        // Dividing by 100.0 keeps the fraction; a whole-number division would turn each single
        // step into 0.
        player_.speed().setRate(player_.speed().rate() + step / 100.0);
    }
}

void SpeedKeyControls::stepKey(int step) {
    // Half steps add up from the current shift: two presses of plus from 0 give 2. No limit is
    // applied here.
    player_.speed().setSemitones(player_.speed().semitones() + step);
}

void SpeedKeyControls::refresh() {
    // Everything is read again on each call, so it doesn't matter which signal came or in what
    // order several arrive.
    const SpeedKeyTexts texts = SpeedKeyTexts::of(reading(player_, metronome_));
    speed_->value()->setText(texts.speedValue);
    speed_->caption()->setText(texts.speedCaption);
    speed_->setBright(texts.speedChanged);
    key_->value()->setText(texts.keyValue);
    key_->caption()->setText(texts.keyCaption);
    key_->setBright(texts.keyChanged);
    revertRow_->setVisible(texts.showsRevertRow);
    // This sets the button's own state only; it is seen when the row around it is shown too.
    click_->setVisible(texts.showsClick);
    click_->setText(texts.clickTitle);
}

}  // namespace cadrillo
