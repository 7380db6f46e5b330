/*
 * Builds the EQ popup and keeps its widgets and one ChannelEQ copy in step. A slider's position
 * goes through moved() into the copy, showEQ() then redraws the controls, switches and curve from
 * that copy, and the model gets a preview; commit() hands the whole copy to the model. The
 * constructor fills the grid through addControl(), which grows two lists that share their indexes:
 * the controls, and the names that control() searches. After construction nothing is read back
 * from the model, so the copy is what the popup shows.
 */
#include "app/multitrack/views/DAWEQEditor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/multitrack/DAWModel.h"
#include "app/multitrack/views/DAWEQCurve.h"

namespace cadrillo {

namespace {

QLabel* bandName(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(12);
    label->setFont(font);
    Color::setTextColor(label, Color::mutedInk());
    return label;
}

// An empty cell of the grid.
QWidget* spacer() {
    auto* cell = new QWidget;
    cell->setFixedSize(1, 1);
    return cell;
}

}  // namespace

// A lane without an EQ starts from a default ChannelEQ, so the rest of the class never has to deal
// with a missing one. The lane is remembered by its id, not by reference, and its name is read
// once for the title.
DAWEQEditor::DAWEQEditor(DAWModel& model, const DAWLane& lane, QWidget* parent)
    : QWidget(parent, Qt::Popup),
      model_(model),
      lane_(lane.id),
      eq_(lane.eq.value_or(ChannelEQ{})) {
    setObjectName("eqEditor");
    setAttribute(Qt::WA_StyledBackground);
    setFixedWidth(editorWidth);
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Color::surface());
    setPalette(ground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QString("EQ · %1").arg(QString::fromStdString(lane.name)));
    title->setObjectName("eqTitle");
    QFont titleFont = title->font();
    titleFont.setPointSizeF(13);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    Color::setTextColor(title, Color::ink());
    header->addWidget(title);
    header->addStretch(1);
    flat_ = new QPushButton("Flat");
    flat_->setObjectName("eqFlat");
    flat_->setToolTip("Take the EQ off");
    header->addWidget(flat_);
    column->addLayout(header);

    curve_ = new DAWEQCurve;
    curve_->setFixedHeight(110);
    column->addWidget(curve_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    grid->setColumnMinimumWidth(0, 72);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 150);
    const Qt::Alignment leading = Qt::AlignLeft | Qt::AlignVCenter;

    lowCut_ = new QCheckBox("Low Cut");
    lowCut_->setObjectName("eqLowCut");
    highCut_ = new QCheckBox("High Cut");
    highCut_->setObjectName("eqHighCut");
    for (QCheckBox* box : {lowCut_, highCut_}) {
        QFont font = box->font();
        font.setPointSizeF(12);
        box->setFont(font);
        Color::setTextColor(box, Color::mutedInk());
    }
    using Eq = ChannelEQ;
    // Column 0 holds the band's name or switch, column 1 its frequency (Q in the fourth row) and
    // column 2 its gain. The names "Low Cut" and "High Cut" given to addControl() are looked up
    // again in showEQ(), so both places must change together.
    grid->addWidget(lowCut_, 0, 0, leading);
    grid->addWidget(addControl("Low Cut", Scale::frequency, Eq::lowCutRange,
                               [](Eq& eq) -> double& { return eq.lowCut.freq; }),
                    0, 1);
    grid->addWidget(spacer(), 0, 2, leading);
    grid->addWidget(bandName("Low Shelf"), 1, 0, leading);
    grid->addWidget(addControl("Low Shelf", Scale::frequency, Eq::lowShelfRange,
                               [](Eq& eq) -> double& { return eq.lowShelf.freq; }),
                    1, 1);
    grid->addWidget(addControl("Low Shelf Gain", Scale::gain, Eq::gainRange,
                               [](Eq& eq) -> double& { return eq.lowShelf.gainDB; }),
                    1, 2);
    grid->addWidget(bandName("Mid"), 2, 0, leading);
    grid->addWidget(addControl("Mid", Scale::frequency, Eq::midRange,
                               [](Eq& eq) -> double& { return eq.mid.freq; }),
                    2, 1);
    grid->addWidget(addControl("Mid Gain", Scale::gain, Eq::gainRange,
                               [](Eq& eq) -> double& { return eq.mid.gainDB; }),
                    2, 2);
    grid->addWidget(spacer(), 3, 0, leading);
    grid->addWidget(
        addControl("Mid Q", Scale::q, Eq::qRange, [](Eq& eq) -> double& { return eq.mid.q; }), 3,
        1);
    grid->addWidget(spacer(), 3, 2, leading);
    grid->addWidget(bandName("High Shelf"), 4, 0, leading);
    grid->addWidget(addControl("High Shelf", Scale::frequency, Eq::highShelfRange,
                               [](Eq& eq) -> double& { return eq.highShelf.freq; }),
                    4, 1);
    grid->addWidget(addControl("High Shelf Gain", Scale::gain, Eq::gainRange,
                               [](Eq& eq) -> double& { return eq.highShelf.gainDB; }),
                    4, 2);
    grid->addWidget(highCut_, 5, 0, leading);
    grid->addWidget(addControl("High Cut", Scale::frequency, Eq::highCutRange,
                               [](Eq& eq) -> double& { return eq.highCut.freq; }),
                    5, 1);
    grid->addWidget(spacer(), 5, 2, leading);
    column->addLayout(grid);

    // The clicked signal comes from the user's clicks and not from setChecked(), so showEQ() can
    // set the boxes without starting another commit.
    connect(lowCut_, &QCheckBox::clicked, this, [this](bool on) {
        eq_.lowCut.on = on;
        showEQ();
        commit();
    });
    connect(highCut_, &QCheckBox::clicked, this, [this](bool on) {
        eq_.highCut.on = on;
        showEQ();
        commit();
    });
    connect(flat_, &QPushButton::clicked, this, [this] {
        // The whole copy is replaced, so frequencies, Q and both switches return to their defaults
        // along with the gains.
        eq_ = ChannelEQ{};
        showEQ();
        commit();
    });
    // This comes last because showEQ() touches the curve, the buttons and both cut controls, and
    // control() throws if a cut has not been added yet.
    showEQ();
}

// Makes one slider with its label and records how to reach its value. The field function returns a
// reference into the EQ it is given, so the same function serves moved() for writing and showEQ()
// for reading.
QWidget* DAWEQEditor::addControl(const QString& name, Scale scale, ChannelEQ::Range range,
                                 std::function<double&(ChannelEQ&)> field) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(name);
    slider->setAccessibleName(name);
    slider->setFocusPolicy(Qt::NoFocus);
    // A frequency slider is logarithmic, so each decade gets the same travel: 100 Hz sits at 2000
    // and 1 kHz at 3000. Gain and Q are linear: 3.5 dB sits at 350.
    if (scale == Scale::frequency)
        slider->setRange(
            static_cast<int>(std::round(std::log10(range.lowerBound) * frequencySteps)),
            static_cast<int>(std::round(std::log10(range.upperBound) * frequencySteps)));
    else
        slider->setRange(static_cast<int>(std::round(range.lowerBound * valueSteps)),
                         static_cast<int>(std::round(range.upperBound * valueSteps)));
    QPalette tint = slider->palette();
    tint.setColor(QPalette::Highlight, PageAccent::of(this));
    slider->setPalette(tint);
    auto* label = new QLabel;
    // A fixed width keeps the slider's length steady while the text beside it changes.
    label->setFixedWidth(58);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(Font::text(Font::caption));
    Color::setTextColor(label, Color::ink());
    row->addWidget(slider, 1);
    row->addWidget(label);
    // The handler captures an index and not a pointer, because a later push_back may move the
    // elements of controls_.
    const std::size_t index = controls_.size();
    controls_.push_back({scale, slider, label, std::move(field)});
    names_.push_back(name);
    // Connected after setRange(), which can shift the slider's initial 0 into the range and emit
    // valueChanged; that must not count as a user's movement.
    connect(slider, &QSlider::valueChanged, this,
            [this, index](int position) { moved(index, position); });
    // While the handle is held, moved() only previews; letting go stores the result.
    connect(slider, &QSlider::sliderReleased, this, &DAWEQEditor::commit);
    return cell;
}

// Finds a control by the exact name given to addControl(), and throws for any other. The reference
// stays good after construction, since controls_ no longer grows then.
const DAWEQEditor::Control& DAWEQEditor::control(const QString& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) return controls_[i];
    throw std::out_of_range("no EQ control " + name.toStdString());
}

// For example, 439.5 becomes 440, while 1233 goes through 123.3 and 123 to 1230. A value such as
// 999.6 rounds up to 1000 and from then on counts as a kilohertz value.
double DAWEQEditor::storedFrequency(double hertz) {
    return hertz < 1000 ? std::round(hertz) : std::round(hertz / 10) * 10;
}

// For example, 3.47 goes through 34.7 and 35 to 3.5, and -0.04 rounds to -0 and ends as plain 0.
double DAWEQEditor::storedTenths(double value) {
    // Adding 0 turns -0 into 0, which prints without a sign.
    return std::round(value * 10) / 10 + 0.0;
}

// The label can be coarser than the stored value: 1230 reads "1.2 kHz" and 12340 reads "12 kHz".
QString DAWEQEditor::frequencyText(double hertz) {
    if (hertz < 1000) return QString("%1 Hz").arg(static_cast<long>(std::round(hertz)));
    if (hertz < 10000) return QString::asprintf("%.1f kHz", hertz / 1000);
    return QString::asprintf("%.0f kHz", hertz / 1000);
}

// The minus comes from the number itself, so only the plus is added by hand. Zero gets no sign,
// and because stored gains are whole tenths, "+0.0 dB" does not come up for them.
QString DAWEQEditor::gainText(double gainDB) {
    return (gainDB > 0 ? "+" : "") + QString::asprintf("%.1f dB", gainDB);
}

QString DAWEQEditor::qText(double q) {
    return QString::asprintf("Q %.1f", q);
}

// Turns a position back into a value, rounds it for storage and writes it into the copy. For
// example, position 3091 on a frequency slider is about 1233 Hz and is stored as 1230.
void DAWEQEditor::moved(std::size_t index, int position) {
    // showEQ() is placing the sliders itself; handling that as input would preview and commit
    // values nobody chose.
    if (settingSliders_) return;
    Control& control = controls_[index];
    control.field(eq_) =
        control.scale == Scale::frequency
            ? storedFrequency(std::pow(10.0, static_cast<double>(position) / frequencySteps))
            : storedTenths(static_cast<double>(position) / valueSteps);
    // The label and the curve are redrawn from the rounded value, so they show what will be stored
    // and not the raw position.
    showEQ();
    DAWLaneFields fields;
    fields.eq = eq_;
    model_.previewLaneMix(lane_, fields);
    // A step by a click on the track is a whole gesture.
    if (!control.slider->isSliderDown()) commit();
}

// Redraws everything from the copy. It can run at any moment, also in the middle of a drag.
void DAWEQEditor::showEQ() {
    // setValue() emits valueChanged before it returns, so the flag has to stand around the whole
    // loop for moved() to ignore those signals.
    settingSliders_ = true;
    for (Control& control : controls_) {
        const double value = control.field(eq_);
        // A slider being held keeps its place, since rounding would tug the handle from the
        // pointer: 3091 is stored as 1230 Hz, whose own position is 3090.
        if (!control.slider->isSliderDown())
            control.slider->setValue(static_cast<int>(
                std::round(control.scale == Scale::frequency ? std::log10(value) * frequencySteps
                                                             : value * valueSteps)));
        control.label->setText(control.scale == Scale::frequency ? frequencyText(value)
                               : control.scale == Scale::gain    ? gainText(value)
                                                                 : qText(value));
    }
    settingSliders_ = false;
    lowCut_->setChecked(eq_.lowCut.on);
    highCut_->setChecked(eq_.highCut.on);
    // The cut frequencies still show while their cut is off.
    using Cut = std::pair<const char*, bool>;
    for (const auto& [name, on] :
         {Cut{"Low Cut", eq_.lowCut.on}, Cut{"High Cut", eq_.highCut.on}}) {
        const Control& cut = control(name);
        cut.slider->setEnabled(on);
        cut.label->setEnabled(on);
    }
    flat_->setEnabled(!eq_.isFlat());
    curve_->setEQ(eq_);
}

// Stores the full EQ, not just the band that changed. Outside a drag, moved() calls this for each
// change of a slider, so each such change becomes its own step.
void DAWEQEditor::commit() {
    DAWLaneFields fields;
    fields.eq = eq_;
    model_.setLane(lane_, std::move(fields), "Change EQ");
}

// Places the popup so that it stays on the screen. With a free area ending at y 1079 and a popup
// 300 high, asking for y 1000 gives a top of 850, which is pulled up to 779.
void DAWEQEditor::popUp(QPoint at) {
    // The layout must settle the size first, as the centring and the limits below use the height
    // and width before the popup is shown.
    adjustSize();
    QPoint topLeft(at.x(), at.y() - height() / 2);
    if (const QScreen* screen = this->screen()) {
        const QRect free = screen->availableGeometry();
        topLeft.setX(std::min(topLeft.x(), free.right() - width()));
        // The inner max keeps the upper limit from falling below the lower one, which std::clamp
        // requires. A popup taller than the free area is lined up with its top edge.
        topLeft.setY(
            std::clamp(topLeft.y(), free.top(), std::max(free.top(), free.bottom() - height())));
    }
    move(topLeft);
    show();
}

// Sent for every hide, whether by a click outside or by code. The signal goes out while this
// handler is still running, so a listener has to delete the popup later and not on the spot.
void DAWEQEditor::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit closed();
}

}  // namespace cadrillo
