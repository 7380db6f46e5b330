/*
 * Builds the part timing panel and keeps a draft of the quantize settings, the gate time and the
 * expression between the controls and the host. A user's change goes into a draft first, then out
 * through the matching send method as one whole setting in a RollCommand. The other way, load
 * copies the host's stored settings into the drafts and refreshControls shows them. Host changes
 * and editability reach the panel through two connections made at the end of the constructor.
 */
#include "app/roll/views/TimingPanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/CommitSlider.h"
#include "app/kit/Stepper.h"
#include "app/roll/RollController.h"

namespace cadrillo {

namespace {

QString ticksText(std::int64_t value) {
    return QStringLiteral("%1 ticks").arg(value);
}

QString percentText(std::int64_t value) {
    return QStringLiteral("%1%").arg(value);
}

// Makes one group of controls and hands its layout back through rows, overwriting the caller's
// pointer. The constructor reuses one variable for its three sections, so the row helpers fill
// whichever section was made last. Having each group in one widget lets refreshControls disable it
// with a single call.
QWidget* section(QWidget* parent, QVBoxLayout*& rows) {
    auto* box = new QWidget(parent);
    rows = new QVBoxLayout(box);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    return box;
}

// The label, a flexible space, and the control at its natural size.
void headerRow(QVBoxLayout* rows, const QString& label, QWidget* control) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label));
    row->addStretch(1);
    // The visible label is a separate widget, so the control needs the name itself for screen
    // readers.
    control->setAccessibleName(label);
    row->addWidget(control);
    // Joining the section's layout also gives the label its parent; until here it has none.
    rows->addLayout(row);
}

// Makes a row of checkable buttons of which one at a time is checked. Ids count from 0 in the
// order of the titles, and callers turn an id straight into a setting, so the order of the titles
// carries meaning.
QButtonGroup* segments(QWidget* parent, QHBoxLayout* row, const QStringList& titles) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    int id = 0;
    for (const QString& title : titles) {
        auto* button = new QPushButton(title, parent);
        button->setCheckable(true);
        // The chosen segment stands out from the others, as a segmented control shows it.
        button->setStyleSheet(QStringLiteral(
            "QPushButton { padding: 3px 8px; color: rgb(236,236,236); background: rgb(38,40,38);"
            " border: 1px solid rgb(60,62,60); }"
            " QPushButton:checked { background: rgb(84,92,84); font-weight: bold; }"));
        group->addButton(button, id++);
        row->addWidget(button);
    }
    return group;
}

// A stepper from -bound to bound labelled with the title and the value's text; each step
// is sent at once.
Stepper* stepperRow(QVBoxLayout* rows, const QString& title, double bound, double step,
                    QString (*text)(std::int64_t), const QString& help,
                    std::function<void(std::int64_t)> send) {
    // The title is captured by value because the stepper asks for its text long after this call
    // has returned. The cast drops any fraction, which loses nothing here as the bounds and steps
    // in use are whole numbers.
    auto* stepper = new Stepper(0, -bound, bound, step, [title, text](double v) {
        return title + QStringLiteral("  ") + text(static_cast<std::int64_t>(v));
    });
    stepper->setToolTip(help);
    QObject::connect(stepper, &Stepper::valueChanged, stepper,
                     [send = std::move(send)](double v) { send(static_cast<std::int64_t>(v)); });
    rows->addWidget(stepper);
    return stepper;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    return line;
}

}  // namespace

// Only zero and positive values need a sign added; a negative number brings its own minus.
QString PartTimingInspector::signedText(std::int64_t value) {
    if (value == 0) return QStringLiteral("±0");
    return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value);
}

// The comparison goes by the order in which the kinds are declared, so a kind placed before
// sixteenthSwing joins the menu. The list is built anew for each caller, and its order must stay
// the same between calls: a menu row is matched to a grid by position alone.
std::vector<QuantizeGrid> PartTimingInspector::menuGrids() {
    using Kind = QuantizeGrid::Kind;
    std::vector<QuantizeGrid> grids;
    for (const QuantizeGrid& grid : QuantizeGrid::allCases())
        if (grid.kind <= Kind::sixteenthSwing) grids.push_back(grid);
    return grids;
}

PartTimingInspector::PartTimingInspector(RollController& roll, QWidget* parent)
    : QWidget(parent), roll_(roll) {
    setFont(Font::text(Font::label));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Part timing"), this);
    title->setFont(systemFont(12, QFont::DemiBold));
    Color::setTextColor(title, Color::mutedInk());
    column->addWidget(title);

    QVBoxLayout* rows = nullptr;
    quantizeSection_ = section(this, rows);
    gridMenu_ = new QComboBox(quantizeSection_);
    gridMenu_->addItem(QStringLiteral("Off"));
    for (const QuantizeGrid& grid : menuGrids())
        gridMenu_->addItem(QString::fromStdString(grid.label()));
    headerRow(rows, QStringLiteral("Quantize"), gridMenu_);
    // activated comes from the user's choice and not from setCurrentIndex, so refreshControls can
    // move the menu without sending a command.
    connect(gridMenu_, &QComboBox::activated, this, [this](int index) {
        const auto grids = menuGrids();
        // Row 0 is Off and clears the grid; the others are one ahead of the list, so row 5 takes
        // grids[4].
        draft_.grid =
            index <= 0 ? std::nullopt : std::optional(grids[static_cast<std::size_t>(index - 1)]);
        sendQuantize();
    });
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(0);
    mode_ =
        segments(quantizeSection_, modeRow, {QStringLiteral("Classic"), QStringLiteral("Smart")});
    for (QAbstractButton* button : mode_->buttons())
        button->setToolTip(
            QStringLiteral("Smart Quantize moves notes that belong together (a "
                           "strum, a flam) as one, keeping their shape"));
    rows->addLayout(modeRow);
    // idClicked does not come from setChecked, so showing the stored mode sends nothing back. Id 1
    // is Smart, the second title.
    connect(mode_, &QButtonGroup::idClicked, this, [this](int id) {
        draft_.smart = id == 1;
        sendQuantize();
    });
    strength_ =
        new CommitSlider(QStringLiteral("Strength"), 100, 0, 100, 1, percentText, quantizeSection_);
    // Takes a finished value: the whole drag of the slider ends in one command, not one for each
    // position passed.
    strength_->commit = [this](std::int64_t value) {
        draft_.strength = double(value);
        sendQuantize();
    };
    rows->addWidget(strength_);
    swing_ =
        new CommitSlider(QStringLiteral("Swing"), 50, 0, 100, 1, percentText, quantizeSection_);
    swing_->commit = [this](std::int64_t value) {
        draft_.swing = double(value);
        sendQuantize();
    };
    rows->addWidget(swing_);
    range_ = stepperRow(rows, QStringLiteral("Range"), 960, 5, ticksText,
                        QStringLiteral("Positive: notes already this close to the grid are left "
                                       "alone. Negative: only notes this close move."),
                        [this](std::int64_t value) {
                            draft_.range = value;
                            sendQuantize();
                        });
    flam_ = stepperRow(rows, QStringLiteral("Flam"), 480, 5, ticksText,
                       QStringLiteral("Spreads notes that land together: positive from the "
                                      "lowest note up, negative from the highest down"),
                       [this](std::int64_t value) {
                           draft_.flam = value;
                           sendQuantize();
                       });
    column->addWidget(quantizeSection_);
    column->addWidget(divider(this));

    gateSection_ = section(this, rows);
    auto* gateSegments = new QWidget(gateSection_);
    auto* gateRow = new QHBoxLayout(gateSegments);
    gateRow->setContentsMargins(0, 0, 0, 0);
    gateRow->setSpacing(0);
    // The titles stand in the order of GateKind, since the handler below casts the button's id to
    // it: id 2 is percent. Change the two together.
    gate_ = segments(gateSegments, gateRow,
                     {QStringLiteral("Off"), QStringLiteral("Fix"), QStringLiteral("%"),
                      QStringLiteral("Legato")});
    headerRow(rows, QStringLiteral("Gate Time"), gateSegments);
    connect(gate_, &QButtonGroup::idClicked, this, [this](int id) {
        gateKind_ = static_cast<GateKind>(id);
        // sendGate does not refresh the controls, so the percent slider is shown or hidden here.
        gatePercentSlider_->setVisible(gateKind_ == GateKind::percent);
        sendGate();
    });
    gatePercentSlider_ = new CommitSlider(QString(), 100, 1, 200, 1, percentText, gateSection_);
    gatePercentSlider_->commit = [this](std::int64_t value) {
        gatePercent_ = double(value);
        sendGate();
    };
    rows->addWidget(gatePercentSlider_);
    column->addWidget(gateSection_);
    column->addWidget(divider(this));

    expressionSection_ = section(this, rows);
    velocity_ = stepperRow(rows, QStringLiteral("Velocity"), 99, 1, signedText,
                           QStringLiteral("Adds to (or takes from) every note's velocity"),
                           [this](std::int64_t value) {
                               expression_.velocityOffset = value;
                               sendExpression();
                           });
    dynamics_ = new QComboBox(expressionSection_);
    for (const auto& choice : PartExpression::Dynamics::choices())
        dynamics_->addItem(QString::fromStdString(choice.label()));
    headerRow(rows, QStringLiteral("Dynamics"), dynamics_);
    dynamics_->setToolTip(
        QStringLiteral("Above 100% spreads soft and loud notes further apart; "
                       "below brings them closer; Fixed makes them all 64"));
    connect(dynamics_, &QComboBox::activated, this, [this](int index) {
        // This menu has no Off row, so its index is the index into the choices, with no shift by
        // one.
        expression_.dynamics = PartExpression::Dynamics::choices()[static_cast<std::size_t>(index)];
        sendExpression();
    });
    transpose_ =
        stepperRow(rows, QStringLiteral("Transpose"), 48, 1, signedText,
                   QStringLiteral("Moves every note by semitones"), [this](std::int64_t value) {
                       expression_.transpose = value;
                       sendExpression();
                   });
    column->addWidget(expressionSection_);

    auto* footnote = new QLabel(QStringLiteral("Changes apply to every note from where it was "
                                               "played; Off puts it back. New recordings follow "
                                               "them too."),
                                this);
    footnote->setFont(Font::text(Font::footnote));
    footnote->setWordWrap(true);
    Color::setTextColor(footnote, Color::mutedInk());
    column->addWidget(footnote);

    // The gate time alone does not load: a load would undo a kind chosen but not stored.
    std::optional<QuantizeSettings> seenQuantize = roll_.host().partSettings().quantizeSettings();
    std::optional<PartExpression> seenExpression = roll_.host().partSettings().expression();
    // The lambda carries its own copies of the last settings seen and is mutable so that it can
    // replace them. A signal that leaves both equal, as after a change of gate time alone, returns
    // early. The copies are updated before load, so the next signal is compared with what the
    // panel now shows.
    connect(&roll_.host(), &RollHost::settingsChanged, this,
            [this, seenQuantize, seenExpression]() mutable {
                const auto quantize = roll_.host().partSettings().quantizeSettings();
                const auto expression = roll_.host().partSettings().expression();
                if (quantize == seenQuantize && expression == seenExpression) return;
                seenQuantize = quantize;
                seenExpression = expression;
                load();
            });
    // Editability changes no setting, so the drafts stay and only the controls are brought up to
    // date.
    connect(&roll_, &RollController::editableChanged, this, &PartTimingInspector::refreshControls);
    // Comes last because refreshControls touches the controls of all three sections, which must
    // exist by now.
    load();
}

void PartTimingInspector::load() {
    RollHost& host = roll_.host();
    // Where the host has nothing stored, the drafts fall back to default quantize settings and a
    // neutral expression, so the controls have values to show.
    draft_ = host.partSettings().quantizeSettings().value_or(QuantizeSettings{});
    expression_ = host.partSettings().expression().value_or(PartExpression::neutral());
    const auto gate = host.partSettings().gateTime();
    if (!gate) {
        gateKind_ = GateKind::off;
    } else if (gate->kind == GateTime::Kind::fixed) {
        gateKind_ = GateKind::fix;
    } else if (gate->kind == GateTime::Kind::percent) {
        gateKind_ = GateKind::percent;
        // Only a stored percentage replaces the panel's number. Under the other kinds the slider
        // keeps its last value, ready for when percent is chosen again.
        gatePercent_ = double(gate->amount);
    } else {
        gateKind_ = GateKind::legato;
    }
    refreshControls();
}

// Shows the drafts in the controls. Apart from whether the roll is editable it asks the host and
// controller nothing, so after a change in the host load has to fill the drafts first.
void PartTimingInspector::refreshControls() {
    // Stays 0, the Off row, when the draft has no grid; a match at position 4 gives row 5.
    int gridIndex = 0;
    const auto grids = menuGrids();
    for (std::size_t i = 0; i < grids.size(); ++i)
        if (draft_.grid && grids[i] == *draft_.grid) gridIndex = static_cast<int>(i) + 1;
    gridMenu_->setCurrentIndex(gridIndex);
    mode_->button(draft_.smart ? 1 : 0)->setChecked(true);
    strength_->setValue(static_cast<std::int64_t>(draft_.strength));
    swing_->setValue(static_cast<std::int64_t>(draft_.swing));
    range_->setValue(double(draft_.range));
    flam_->setValue(double(draft_.flam));
    // Without a grid sendQuantize sends an empty setting, so changes to these four would have no
    // effect; they are disabled until a grid is chosen.
    const bool gridOn = draft_.grid.has_value();
    for (QWidget* control : std::initializer_list<QWidget*>{strength_, swing_, range_, flam_})
        control->setEnabled(gridOn);
    gate_->button(static_cast<int>(gateKind_))->setChecked(true);
    gatePercentSlider_->setValue(static_cast<std::int64_t>(gatePercent_));
    gatePercentSlider_->setVisible(gateKind_ == GateKind::percent);
    velocity_->setValue(double(expression_.velocityOffset));
    transpose_->setValue(double(expression_.transpose));
    const auto choices = PartExpression::Dynamics::choices();
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (choices[i] == expression_.dynamics) dynamics_->setCurrentIndex(static_cast<int>(i));
    // Disabling a whole section leaves each child's own flag alone. When the roll becomes editable
    // again, the strength slider is still disabled if the grid is off.
    const bool editable = roll_.editable();
    for (QWidget* part : {quantizeSection_, gateSection_, expressionSection_})
        part->setEnabled(editable);
}

// A draft without a grid goes out as no quantize settings at all. The settings are copied before
// perform, so the command holds what was chosen even if the host's signal makes load replace the
// draft meanwhile.
void PartTimingInspector::sendQuantize() {
    std::optional<QuantizeSettings> settings;
    if (draft_.grid) settings = draft_;
    refreshControls();
    roll_.perform(RollCommand::setQuantize(settings));
}

// Off leaves the optional empty, the counterpart of load, which reads a missing gate time as off.
// The percentage is read from the draft, which the slider has already updated.
void PartTimingInspector::sendGate() {
    std::optional<GateTime> gate;
    switch (gateKind_) {
        case GateKind::off:
            break;
        case GateKind::fix:
            gate = GateTime::fixed(30);
            break;
        case GateKind::percent:
            gate = GateTime::percent(static_cast<std::int64_t>(gatePercent_));
            break;
        case GateKind::legato:
            gate = GateTime::legato();
            break;
    }
    roll_.perform(RollCommand::setGateTime(gate));
}

// Sends velocity offset, dynamics and transpose together, so changing one repeats the other two as
// they stand. A neutral expression is sent as it is, not turned into an empty setting.
void PartTimingInspector::sendExpression() {
    refreshControls();
    roll_.perform(RollCommand::setExpression(expression_));
}

}  // namespace cadrillo
