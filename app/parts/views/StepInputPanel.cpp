/*
 * Edits the step input settings held by the model and sends rest, sustain and done commands for
 * the part. A click on a setting goes through change, which copies the model's settings, edits the
 * copy, stores it and calls refresh. refresh then sets every button from the model, so the
 * buttons' own checked state is never the source. Layout is separate: each resize compares the
 * width with wideWidth, and arrange rebuilds the layout around the same widgets when the answer
 * changes.
 */
#include "app/parts/views/StepInputPanel.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/PageAccent.h"
#include "app/parts/PartStepInput.h"
#include "app/parts/PartsModel.h"

namespace cadrillo {

namespace {

// A string_view need not end in a zero byte, so its length is passed along.
QString qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Passing the owner to the constructor installs the layout on it, so widgets added to the row
// become the owner's children.
QHBoxLayout* row(QWidget* owner, int spacing) {
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// The title, the groups and Done belong to the panel from the start because arrange moves them
// between layouts; the other buttons get their parent from their group's row. refresh comes last
// but one, once the buttons and the loudness menu it reads exist.
StepInputPanel::StepInputPanel(PartsModel& parts, InstrumentPart part, QWidget* parent)
    : QWidget(parent),
      parts_(parts),
      part_(std::move(part)),
      title_(new QLabel(QStringLiteral("Step input"), this)),
      lengthGroup_(new QWidget(this)),
      modifierGroup_(new QWidget(this)),
      actionGroup_(new QWidget(this)),
      dot_(pill(QStringLiteral("Dot"))),
      triplet_(pill(QStringLiteral("3"))),
      chord_(pill(QStringLiteral("Chord"))),
      loudness_(new QToolButton),
      rest_(new QPushButton(QStringLiteral("Rest"))),
      sustain_(new QPushButton(QStringLiteral("Sustain"))),
      done_(new QPushButton(QStringLiteral("Done"), this)),
      sustainKey_(new QShortcut(QKeySequence(Qt::Key_Minus), this)) {
    setFont(Font::text(Font::label));
    QFont titleFont = QApplication::font();
    titleFont.setPointSizeF(11);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setToolTip(
        QStringLiteral("Each key you play adds a note at the playhead and moves it on"));

    auto* lengths = row(lengthGroup_, 2);
    for (const StepInput::Length length : StepInput::allLengths) {
        QToolButton* button = pill(qt(label(length)));
        button->setAccessibleName(qt(label(length)) + QStringLiteral(" note"));
        lengths_[length] = button;
        lengths->addWidget(button);
        // The length is captured by value, so each button keeps its own after the loop has moved
        // on.
        connect(button, &QToolButton::clicked, this,
                [this, length] { change([length](StepInput& input) { input.length = length; }); });
    }

    auto* modifiers = row(modifierGroup_, 2);
    dot_->setToolTip(QStringLiteral("Dotted: half as long again"));
    triplet_->setToolTip(QStringLiteral("Triplet: three in the time of two"));
    triplet_->setAccessibleName(QStringLiteral("Triplet"));
    chord_->setToolTip(QStringLiteral("Every key goes on the same spot until Chord is off"));
    for (QToolButton* button : {dot_, triplet_, chord_})
        modifiers->addWidget(button);
    modifiers->addSpacing(8);
    // Dot and triplet exclude each other: turning one on clears the other, while turning one off
    // leaves both off.
    connect(dot_, &QToolButton::clicked, this, [this] {
        change([](StepInput& input) {
            input.dotted = !input.dotted;
            if (input.dotted) input.triplet = false;
        });
    });
    connect(triplet_, &QToolButton::clicked, this, [this] {
        change([](StepInput& input) {
            input.triplet = !input.triplet;
            if (input.triplet) input.dotted = false;
        });
    });
    connect(chord_, &QToolButton::clicked, this,
            [this] { change([](StepInput& input) { input.chord = !input.chord; }); });

    loudness_->setFont(Font::text(Font::label, Font::bold));
    loudness_->setMinimumWidth(28);
    loudness_->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(loudness_);
    loudness_->setToolTip(QStringLiteral("How loud the notes are (velocity)"));
    // setMenu does not take ownership, so the menu is made a child of the button. The action group
    // is exclusive by default, which keeps one loudness ticked at a time.
    auto* menu = new QMenu(loudness_);
    menu->addSection(QStringLiteral("Loudness"));
    auto* dynamics = new QActionGroup(menu);
    for (const StepInput::Dynamic dynamic : StepInput::allDynamics) {
        QAction* item =
            menu->addAction(qt(label(dynamic)) + QStringLiteral(" (%1)").arg(rawValue(dynamic)));
        item->setCheckable(true);
        // The raw value is stored with the item so that refresh can find the one matching the
        // model's loudness.
        item->setData(rawValue(dynamic));
        dynamics->addAction(item);
        connect(item, &QAction::triggered, this, [this, dynamic] {
            change([dynamic](StepInput& input) { input.dynamic = dynamic; });
        });
    }
    loudness_->setMenu(menu);
    modifiers->addWidget(loudness_);

    auto* actions = row(actionGroup_, 6);
    rest_->setToolTip(QStringLiteral("Move the playhead on a step without a note"));
    sustain_->setToolTip(QStringLiteral("Make the notes just added a step longer (−)"));
    actions->addWidget(rest_);
    actions->addWidget(sustain_);
    // The part's id is read at the click, not when connecting, so the commands follow setPart.
    connect(rest_, &QPushButton::clicked, this, [this] { parts_.steps().stepRest(part_.id); });
    connect(sustain_, &QPushButton::clicked, this,
            [this] { parts_.steps().stepSustain(part_.id); });
    // The shortcut works wherever the focus is in the window, not only inside the panel.
    sustainKey_->setContext(Qt::WindowShortcut);
    // Going through the button gives key and click one path, and a disabled button would ignore
    // both.
    connect(sustainKey_, &QShortcut::activated, sustain_, &QPushButton::click);
    connect(done_, &QPushButton::clicked, this,
            [this] { parts_.steps().setStepInput(false, part_.id); });

    // The settings are shared, so a change made elsewhere has to reach these buttons as well.
    connect(&parts_, &PartsModel::inputChanged, this, &StepInputPanel::refresh);
    refresh();
    // Starts with the three-row layout, so the panel has one before its first resize.
    arrange(false);
}

// A checkable button flips itself when clicked. Clicking the length already chosen would therefore
// uncheck it, but the refresh that follows in change checks it again.
QToolButton* StepInputPanel::pill(const QString& text) {
    auto* button = new QToolButton;
    button->setText(text);
    button->setCheckable(true);
    button->setAutoRaise(true);
    return button;
}

// The edit works on a full copy, so the settings it does not touch are stored back unchanged.
void StepInputPanel::change(const std::function<void(StepInput&)>& edit) {
    StepInput input = parts_.steps().stepInput();
    edit(input);
    parts_.steps().setStepInputSettings(input);
    refresh();
}

void StepInputPanel::refresh() {
    const StepInput& input = parts_.steps().stepInput();
    const QColor accent = PageAccent::of(this);
    auto look = [&](QToolButton* button, bool selected) {
        button->setChecked(selected);
        button->setFont(
            Font::text(Font::caption, selected ? Font::Weight::bold : Font::Weight::regular));
        // HexArgb keeps the alpha in the colour name, which the faint white background of an
        // unselected button (0.08) needs.
        button->setStyleSheet(
            QStringLiteral("QToolButton { padding: 4px 7px; border-radius: 5px; border: none;"
                           " color: %1; background: %2; }")
                .arg(selected ? QStringLiteral("black") : Color::ink().name(QColor::HexArgb),
                     selected ? accent.name(QColor::HexArgb)
                              : QColor::fromRgbF(1, 1, 1, 0.08).name(QColor::HexArgb)));
    };
    for (const auto& [length, button] : lengths_)
        look(button, input.length == length);
    look(dot_, input.dotted);
    look(triplet_, input.triplet);
    look(chord_, input.chord);
    const QString name = qt(label(input.dynamic));
    loudness_->setText(name);
    loudness_->setAccessibleName(QStringLiteral("Loudness ") + name);
    // The section heading is an action of the menu too, but not a checkable one, so it is skipped.
    for (QAction* item : loudness_->menu()->actions())
        if (item->isCheckable()) item->setChecked(item->data().toInt() == rawValue(input.dynamic));
    Color::setTextColor(title_, accent);
}

// The pieces' preferred widths plus five gaps and two margins of 10: pieces of 600 in total need
// 670. It does not depend on the current arrangement, so switching layouts does not change the
// answer.
int StepInputPanel::wideWidth() const {
    const int pieces = title_->sizeHint().width() + lengthGroup_->sizeHint().width() +
                       modifierGroup_->sizeHint().width() + actionGroup_->sizeHint().width() +
                       done_->sizeHint().width();
    return pieces + 5 * 10 + 2 * 10;
}

void StepInputPanel::arrange(bool wide) {
    // wide_ starts out false, so arranged_ is what lets the first arrange(false) through.
    if (arranged_ && wide == wide_) return;
    arranged_ = true;
    wide_ = wide;
    // A widget refuses a second layout while it has one, so the old one goes first. Deleting a
    // layout leaves its widgets alive, still children of the panel, ready to be placed again.
    delete layout();
    if (wide) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(10, 10, 10, 10);
        line->setSpacing(10);
        for (QWidget* piece :
             std::initializer_list<QWidget*>{title_, lengthGroup_, modifierGroup_, actionGroup_})
            line->addWidget(piece, 0, Qt::AlignVCenter);
        // The stretch takes up the spare width and pushes Done to the right edge.
        line->addStretch(1);
        line->addWidget(done_);
        return;
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(title_);
    top->addStretch(1);
    top->addWidget(done_);
    column->addLayout(top);
    // Left alignment keeps the length buttons at their preferred width instead of spreading them
    // over the column.
    column->addWidget(lengthGroup_, 0, Qt::AlignLeft);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(modifierGroup_);
    bottom->addStretch(1);
    bottom->addWidget(actionGroup_);
    column->addLayout(bottom);
}

void StepInputPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width() >= wideWidth());
}

void StepInputPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset keeps the 1-wide stroke inside the widget: at width 200 the path runs
    // from 0.5 to 199.5 and the stroke covers 0 to 200.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, QColor::fromRgbF(1, 1, 1, 0.05));
    QColor stroke = PageAccent::of(this);
    stroke.setAlphaF(0.35);
    painter.setPen(QPen(stroke, 1));
    painter.drawPath(shape);
}

}  // namespace cadrillo
