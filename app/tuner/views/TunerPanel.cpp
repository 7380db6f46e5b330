/*
 * Builds the tuner's card once, in the constructor, and from then on only rewrites it. The model's
 * signals and a change of tone both lead to refresh(), which reads the model's state afresh, so
 * the order in which the signals arrive doesn't matter. The user's clicks go the other way: they
 * call the model, and the card changes when the model signals back. The model is held by reference
 * and must be there whenever refresh() runs.
 */
#include "app/tuner/views/TunerPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/takes/views/InputPicker.h"
#include "app/tuner/TunerModel.h"
#include "app/tuner/views/TunerMeter.h"

namespace cadrillo {

namespace {

// Stands in for the note while there is no reading. It is a narrow string, so it has to go through
// fromUtf8.
constexpr char emDash[] = "\u2014";

QLabel* label(const QFont& font, QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setFont(font);
    return made;
}

// The button gets no icon here. It keeps the symbol's name as a property, from which refresh()
// makes the icon in the current ink, so a change of tone recolours it. Without a text, its
// accessible name is what a screen reader has to go by.
QToolButton* stepButton(const char* symbol, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setAccessibleName(name);
    button->setProperty("symbol", symbol);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// What is true of the input that didn't start: no sound server, no input at all, or an
// input that wouldn't open.
QString unavailableText(TunerModel::Unavailable why) {
    switch (why) {
        case TunerModel::Unavailable::noSoundServer:
            return QString::fromUtf8(TunerPanel::noSoundServerMessage);
        case TunerModel::Unavailable::noInput:
            return QString::fromUtf8(TunerPanel::noInputMessage);
        // These two have no text of their own and share the general message after the switch. With
        // no default label, a compiler can warn when a new reason is added to the enum.
        case TunerModel::Unavailable::no:
        case TunerModel::Unavailable::notStarted:
            break;
    }
    return QString::fromUtf8(TunerPanel::unavailableMessage);
}

}  // namespace

TunerPanel::TunerPanel(TunerModel& tuner, UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), tuner_(tuner) {
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(14);

    refusal_ = label(Font::text(Font::label), this);
    refusal_->setText(QString::fromUtf8(refusedMessage));
    refusal_->setWordWrap(true);
    refusal_->setAlignment(Qt::AlignHCenter);
    // A wrapping label's height depends on its width. Fixing it at 280 - 2 * 20 = 240 makes the
    // height the layout asks for match the lines shown.
    refusal_->setFixedWidth(rowWidth);
    column->addWidget(refusal_);

    noteRow_ = new QWidget(this);
    // The fixed height keeps the rows below from moving when the octave is hidden and shown again.
    noteRow_->setFixedHeight(76);
    auto* noteLine = new QHBoxLayout(noteRow_);
    noteLine->setContentsMargins(0, 0, 0, 0);
    noteLine->setSpacing(2);
    note_ = label(Font::title(64), noteRow_);
    octave_ = label(Font::text(16), noteRow_);
    noteLine->addStretch();
    noteLine->addWidget(note_);
    noteLine->addWidget(octave_);
    noteLine->addStretch();
    // Both stand on one baseline.
    note_->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    octave_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Aligned at the bottom alone, the smaller font would sit lower, by the difference of the two
    // descents. With descents of 15 and 4, say, a bottom margin of 11 lifts the octave onto the
    // note's baseline.
    octave_->setContentsMargins(0, 0, 0,
                                note_->fontMetrics().descent() - octave_->fontMetrics().descent());
    column->addWidget(noteRow_);

    meter_ = new TunerMeter(this);
    meter_->setFixedWidth(rowWidth);
    column->addWidget(meter_);

    numbers_ = new QWidget(this);
    auto* numberLine = new QHBoxLayout(numbers_);
    numberLine->setContentsMargins(0, 0, 0, 0);
    cents_ = label(Font::text(Font::label), numbers_);
    frequency_ = label(Font::text(Font::label), numbers_);
    numberLine->addWidget(cents_);
    numberLine->addStretch();
    numberLine->addWidget(frequency_);
    column->addWidget(numbers_);

    status_ = label(Font::text(Font::caption), this);
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignHCenter);
    status_->setFixedWidth(rowWidth);
    column->addWidget(status_);

    auto* referenceRow = new QHBoxLayout;
    referenceRow->setSpacing(10);
    referenceCaption_ = label(Font::text(Font::label), this);
    referenceCaption_->setText("A =");
    referenceRow->addWidget(referenceCaption_);
    lower_ = stepButton("minus", "Lower the reference A", this);
    reference_ = label(Font::text(Font::body, Font::bold), this);
    // Values narrower than this leave the buttons on both sides where they are.
    reference_->setMinimumWidth(62);
    reference_->setAlignment(Qt::AlignCenter);
    raise_ = stepButton("plus", "Raise the reference A", this);
    referenceRow->addWidget(lower_);
    referenceRow->addWidget(reference_);
    referenceRow->addWidget(raise_);
    referenceRow->addSpacing(12);
    referenceRow->addStretch();
    picker_ = new InputPicker(
        defaults, DeviceQuestions::shared(), [this] { inputChanged(); }, this);
    picker_->setBordered(true);
    referenceRow->addWidget(picker_);
    column->addLayout(referenceRow);

    // Neither step checks the range: refresh() disables the button that has reached its end. The
    // label isn't touched here either, as it follows referenceChanged.
    connect(lower_, &QToolButton::clicked, this,
            [this] { tuner_.setReference(tuner_.reference() - 1); });
    connect(raise_, &QToolButton::clicked, this,
            [this] { tuner_.setReference(tuner_.reference() + 1); });
    // The list has a deducible type only while all these signals share one signature. A signal
    // with arguments needs its own connect.
    for (auto signal : {&TunerModel::readingChanged, &TunerModel::micRefusedChanged,
                        &TunerModel::micUnavailableChanged, &TunerModel::noSoundChanged,
                        &TunerModel::referenceChanged})
        connect(&tuner_, signal, this, &TunerPanel::refresh);
    Color::followTone(this, [this] { refresh(); });
}

QColor TunerPanel::noteColor() const {
    const auto& reading = tuner_.reading();
    if (!reading) return Color::mutedInk();
    return TunerReading::inTune(reading->cents) ? PageAccent::of(this) : Color::ink();
}

// Rounding to an integer leaves no negative zero, so 0.3 cents flat of A 4 reads "A 4, 0 cents".
// Sharp readings get no plus sign here, unlike in centsText().
QString TunerPanel::noteDescription(const std::optional<TunerReading>& reading) {
    if (!reading) return "No note";
    return QString("%1 %2, %3 cents")
        .arg(QString::fromStdString(TunerReading::noteName(reading->note)))
        .arg(TunerReading::octave(reading->note))
        .arg(static_cast<long long>(std::lround(reading->cents)));
}

QString TunerPanel::centsText(double cents) {
    // The format keeps the sign of a value it rounds to zero: -0.3 gives "-0 cents", while -0.6
    // gives "-1 cents". Comparing the finished text means the rounding isn't repeated here.
    const QString text = QString::asprintf("%+.0f cents", cents);
    return text == QStringLiteral("-0 cents") ? QStringLiteral("+0 cents") : text;
}

void TunerPanel::inputChanged() {
    // A stopped engine stays stopped, since a recording may be holding the input. The choice then
    // counts at the next start.
    if (!tuner_.engineIsRunning()) return;
    tuner_.stopEngine();
    tuner_.startEngine();
}

void TunerPanel::refresh() {
    const auto& reading = tuner_.reading();
    const bool refused = tuner_.micRefused();
    // The hidden rows are still filled in below, so they are right as soon as the refusal is
    // lifted.
    refusal_->setVisible(refused);
    noteRow_->setVisible(!refused);
    meter_->setVisible(!refused);
    numbers_->setVisible(!refused);

    const QColor muted = Color::mutedInk();
    note_->setText(reading ? QString::fromStdString(TunerReading::noteName(reading->note))
                           : QString::fromUtf8(emDash));
    Color::setTextColor(note_, noteColor());
    octave_->setVisible(reading.has_value());
    // Without a reading the old octave stays in the label, which is hidden by then.
    if (reading) octave_->setText(QString::number(TunerReading::octave(reading->note)));
    noteRow_->setAccessibleName(noteDescription(reading));
    meter_->setCents(reading ? std::optional(reading->cents) : std::nullopt);
    cents_->setText(reading ? centsText(reading->cents) : "play a note");
    frequency_->setText(reading ? QString::asprintf("%.1f Hz", reading->frequency) : QString());

    QString status;
    // A reading outranks both messages, and an input that didn't start outranks a silent one.
    if (!reading && tuner_.micUnavailable())
        status = unavailableText(tuner_.unavailable());
    else if (!reading && tuner_.noSound())
        status = noSoundMessage;
    status_->setText(status);
    // An empty line is hidden so that it takes no room. Showing or hiding it asks for a new
    // layout, on which TunerPanelLayer fits the card's height.
    status_->setVisible(!refused && !status.isEmpty());

    const double reference = tuner_.reference();
    reference_->setText(QString("%1 Hz").arg(static_cast<long long>(std::lround(reference))));
    // Strict comparisons switch a button off exactly at its end of the range.
    lower_->setEnabled(reference > TunerModel::lowestReference);
    raise_->setEnabled(reference < TunerModel::highestReference);

    for (QLabel* quiet : {refusal_, octave_, cents_, frequency_, referenceCaption_})
        Color::setTextColor(quiet, muted);
    Color::setTextColor(status_, Color::warning());
    for (QToolButton* button : {lower_, raise_})
        button->setIcon(SymbolIcons::icon(button->property("symbol").toByteArray().toStdString(),
                                          12, Color::ink()));
}

void TunerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.1f), 1));
    painter.setBrush(Color::surface());
    // A pen one pixel wide is centred on its path. Moving the path in by half a pixel puts the
    // edge on whole pixels and keeps it inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
                            cornerRadius);
}

}  // namespace cadrillo
