// The pattern settings row of the drum part page: steps or the Drummer, 16ths or
// triplets, the pattern's bars and the machine's swing.

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrumPartView.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

constexpr int swingStep = 5;
constexpr const char* swingHelp =
    "How late every second 16th comes (50% is a full triplet shuffle)";
constexpr const char* tripletsHelp = "Triplets already swing";

// The group only tracks which segment is checked; the buttons belong to the picker through its
// layout. The caller adds the picker to a layout of its own.
QWidget* segmented(QButtonGroup* group, const std::vector<std::pair<QString, int>>& segments) {
    auto* picker = new QWidget;
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const auto& [title, id] : segments) {
        auto* segment = new QToolButton;
        segment->setText(title);
        segment->setCheckable(true);
        // The chosen segment in the accent, as a segmented control shows it.
        segment->setStyleSheet(QStringLiteral("QToolButton:checked { background: %1; color: %2; }")
                                   .arg(Color::defaultAccent().name(), Color::ground().name()));
        // The id is the value itself: 0 or 1 for the mode, 4 or 3 for the steps per beat.
        // idClicked hands it to the handlers, and button(id) finds the segment again.
        group->addButton(segment, id);
        row->addWidget(segment);
    }
    group->setExclusive(true);
    return picker;
}

QString percent(double swing) {
    return QStringLiteral("%1%").arg(static_cast<long long>(std::round(swing)));
}

}  // namespace

void DrumPartView::buildSettings(QBoxLayout* column) {
    settings_ = new QWidget;
    settings_->setFont(Font::text(Font::body));
    auto* row = new QHBoxLayout(settings_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    column->addWidget(settings_);

    mode_ = new QButtonGroup(this);
    QWidget* modePicker =
        segmented(mode_, {{QStringLiteral("Steps"), 0}, {QStringLiteral("Drummer"), 1}});
    modePicker->setToolTip(
        QStringLiteral("Steps: place every hit yourself. Drummer: pick a style "
                       "and a feel, and it plays."));
    row->addWidget(modePicker);
    connect(mode_, &QButtonGroup::idClicked, this, [this](int drummer) {
        // Read at the click, not when the row is built, because another pattern may be on show by
        // then.
        const std::string pattern = shownPattern();
        if (drummer == 1) {
            environment_.drums->useDrummer(part_, song_, "Drummer", pattern);
        } else {
            const TimeSignature meter = song_.meta.timeSignature;
            environment_.drums->change(part_, song_, "Edit as Steps",
                                       [&](DrumMachine& m) { m.convertToSteps(pattern, meter); });
        }
        // The click has already checked the segment. refresh() sets it back to what the machine
        // says, should the edit have changed nothing.
        refresh();
    });

    resolution_ = new QButtonGroup(this);
    resolutionPicker_ =
        segmented(resolution_, {{QStringLiteral("16ths"), 4}, {QStringLiteral("Triplets"), 3}});
    auto* stepsLabel = new QLabel(QStringLiteral("Steps "));
    // The cast holds because segmented() gives its picker a QHBoxLayout. Sitting inside the
    // picker, the label is hidden together with it for a Drummer pattern.
    static_cast<QHBoxLayout*>(resolutionPicker_->layout())->insertWidget(0, stepsLabel);
    row->addWidget(resolutionPicker_);
    connect(resolution_, &QButtonGroup::idClicked, this, [this](int perBeat) {
        const TimeSignature meter = song_.meta.timeSignature;
        environment_.drums->change(part_, song_, resolutionUndoName,
                                   [&](DrumMachine& m) { m.setStepsPerBeat(perBeat, meter); });
        refresh();
    });

    row->addWidget(new QLabel(QStringLiteral("Bars")));
    bars_ = new QComboBox;
    // Bars 1 to 4 sit at indexes 0 to 3. The handler below and updateSettings() both count on that
    // offset of one, so a new range has to be changed in all three places.
    for (int bars = 1; bars <= 4; ++bars)
        bars_->addItem(QStringLiteral("%1 %2").arg(bars).arg(bars == 1 ? "bar" : "bars"), bars);
    row->addWidget(bars_);
    // activated comes from the user's choice and not from setCurrentIndex(), so showing a
    // pattern's length does not edit it.
    connect(bars_, &QComboBox::activated, this, [this](int index) {
        const std::int64_t bars = index + 1;
        const std::string pattern = shownPattern();
        const TimeSignature meter = song_.meta.timeSignature;
        environment_.drums->change(part_, song_, "Pattern Length",
                                   [&](DrumMachine& m) { m.setBars(pattern, bars, meter); });
    });

    swingGroup_ = new QWidget;
    auto* swingRow = new QHBoxLayout(swingGroup_);
    swingRow->setContentsMargins(0, 0, 0, 0);
    swingRow->setSpacing(6);
    auto* swingLabel = new QLabel(QStringLiteral("Swing"));
    Color::setTextColor(swingLabel, Color::mutedInk());
    swingRow->addWidget(swingLabel);
    swing_ = new QSlider(Qt::Horizontal);
    swing_->setRange(static_cast<int>(DrumMachine::swingRange.lowerBound),
                     static_cast<int>(DrumMachine::swingRange.upperBound));
    swing_->setSingleStep(swingStep);
    swing_->setPageStep(swingStep);
    swing_->setMaximumWidth(160);
    swing_->setMinimumWidth(160);
    swingRow->addWidget(swing_);
    swingValue_ = new QLabel;
    swingValue_->setFixedWidth(40);
    swingRow->addWidget(swingValue_);
    row->addWidget(swingGroup_);
    row->addStretch(1);
    // While the slider moves only the draft changes; its release stores it once.
    connect(swing_, &QSlider::valueChanged, this, [this](int value) {
        // Snaps to the nearest multiple of five: 22 gives 4.4, then 4, then 20; 23 gives 4.6, then
        // 5, then 25. Without the double the division would drop the remainder and 23 would end at
        // 20.
        const int snapped = static_cast<int>(std::lround(value / double(swingStep))) * swingStep;
        swingDraft_ = snapped;
        swingValue_->setText(percent(snapped));
        // Keys and the wheel change the value with no release to follow, so their value is stored
        // here. The draft is cleared first because updateSettings() leaves the slider alone while
        // one is set.
        if (!swing_->isSliderDown()) {
            const double draft = *swingDraft_;
            swingDraft_.reset();
            environment_.drums->setSwing(part_, song_, "Swing", draft);
        }
    });
    connect(swing_, &QSlider::sliderReleased, this, [this] {
        // A handle pressed and let go without moving leaves no draft, so nothing is stored.
        if (!swingDraft_) return;
        const double draft = *swingDraft_;
        swingDraft_.reset();
        environment_.drums->setSwing(part_, song_, "Swing", draft);
    });
}

QAbstractButton* DrumPartView::modeButton(bool drummer) const {
    return mode_->button(drummer ? 1 : 0);
}

// Only 3 and 4 have a button; another number gives null. That is why updateSettings() maps
// whatever is not 3 to 4 before it asks.
QAbstractButton* DrumPartView::stepsButton(std::int64_t perBeat) const {
    return resolution_->button(static_cast<int>(perBeat));
}

// Without a pattern of the shown name the row falls back to Steps and one bar.
void DrumPartView::updateSettings(const DrumMachine& machine) {
    const DrumPattern* pattern = machine.pattern(shownPattern());
    const bool drummer = pattern && pattern->drummer;
    modeButton(drummer)->setChecked(true);
    for (QWidget* stepOnly : {static_cast<QWidget*>(resolutionPicker_), swingGroup_})
        stepOnly->setVisible(!drummer);
    stepsButton(machine.stepsPerBeat == 3 ? 3 : 4)->setChecked(true);
    const std::int64_t bars = pattern ? pattern->bars : 1;
    {
        const QSignalBlocker quiet(bars_);
        // Three bars select index 2. A length outside 1 to 4, such as 6, selects nothing instead
        // of showing a wrong entry.
        bars_->setCurrentIndex(bars >= 1 && bars <= 4 ? static_cast<int>(bars - 1) : -1);
    }
    const bool triplets = machine.stepsPerBeat == 3;
    swingGroup_->setEnabled(!triplets);
    swingGroup_->setToolTip(QString::fromUtf8(triplets ? tripletsHelp : swingHelp));
    // A refresh during a drag must not pull the handle or its number back to the stored swing.
    if (swingDraft_) return;
    // Without the blocker setValue() would run the valueChanged handler, which stores a snapped
    // value: merely showing a swing of 23 would save it as 25. The handler is silenced, so the
    // label is set by hand.
    const QSignalBlocker quiet(swing_);
    swing_->setValue(static_cast<int>(machine.swing));
    swingValue_->setText(percent(static_cast<double>(machine.swing)));
}

}  // namespace cadrillo
