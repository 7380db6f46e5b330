/*
 * Looks for a song's key at a click and shows the outcome in a popup under the button. The button
 * owns the model: a click starts the model's search, and the model's change signal leads to
 * showOutcome(), which creates, refills or gives up the popover depending on the result. The
 * popover's own buttons only call the model, so the state lives there and refresh() copies it onto
 * the widgets. Hiding the popover dismisses the outcome in the model, which therefore has to
 * outlive it.
 */
#include "app/songtools/views/FindKeyButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

QLabel* textLabel(QWidget* parent, const QFont& font, bool muted) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    // With the width fixed, wrapped text can only grow downward, so a long text does not widen the
    // popover.
    label->setFixedWidth(FindKeyPopover::contentWidth);
    Color::followTone(label, [label, muted] {
        Color::setTextColor(label, muted ? Color::mutedInk() : Color::ink());
    });
    return label;
}

QFont typewriter(double size) {
    return Font::text(size);
}

// The prominent look: filled with the page accent, dark text.
void makeProminent(QPushButton* button) {
    // The colours enter the style sheet as plain names, so another accent reaches the button only
    // when this runs again; refresh() does that for each found key.
    const QColor accent = PageAccent::of(button);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 5px; padding: 4px "
                       "12px; } QPushButton:disabled { background: %3; color: %4; }")
            .arg(accent.name(), Color::ground().name(), Color::cardFill().name(),
                 Color::mutedInk().name()));
}

}  // namespace

// The initialisers depend on the declaration order of the members: panel_ must exist before the
// labels that take it as parent, and asking_ before question_ and its two buttons.
FindKeyPopover::FindKeyPopover(FindKeyModel& model, QWidget* parent)
    : QFrame(parent, Qt::Popup),
      model_(model),
      message_(textLabel(this, typewriter(13), false)),
      panel_(new QWidget(this)),
      key_(textLabel(panel_, Font::title(Font::display), false)),
      runnerUp_(textLabel(panel_, typewriter(13), true)),
      confidence_(textLabel(panel_, typewriter(13), false)),
      changes_(textLabel(panel_, typewriter(12), false)),
      use_(new QPushButton(panel_)),
      asking_(new QWidget(panel_)),
      question_(textLabel(asking_, typewriter(13), false)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), asking_)),
      replace_(new QPushButton(QStringLiteral("Replace"), asking_)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(padding, padding, padding, padding);
    // Ties the window to the layout's size hint, so it grows and shrinks as refresh() shows and
    // hides its parts.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(message_);
    outer->addWidget(panel_);

    auto* column = new QVBoxLayout(panel_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = textLabel(panel_, systemFont(13, QFont::DemiBold), true);
    heading->setText(QStringLiteral("Find key"));
    column->addWidget(heading);
    column->addWidget(key_);
    column->addWidget(runnerUp_);
    column->addWidget(confidence_);
    column->addWidget(changes_);
    auto* guess = textLabel(panel_, systemFont(11), true);
    guess->setText(QStringLiteral("This is a guess from the chords."));
    column->addWidget(guess);
    column->addWidget(use_, 0, Qt::AlignLeft);
    auto* askingColumn = new QVBoxLayout(asking_);
    askingColumn->setContentsMargins(0, 0, 0, 0);
    askingColumn->setSpacing(10);
    askingColumn->addWidget(question_);
    auto* buttons = new QHBoxLayout;
    cancel_->setFlat(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(replace_);
    buttons->addStretch(1);
    askingColumn->addLayout(buttons);
    column->addWidget(asking_);

    connect(use_, &QPushButton::clicked, &model_, &FindKeyModel::use);
    connect(cancel_, &QPushButton::clicked, &model_, &FindKeyModel::cancelReplace);
    connect(replace_, &QPushButton::clicked, &model_, &FindKeyModel::replace);
    Color::followTone(this);
    refresh();
}

// Shows nothing without a result, the message alone for a result that is not a found key, and the
// panel alone for a found one.
void FindKeyPopover::refresh() {
    using Kind = FindKeyModel::Outcome::Kind;
    const auto& result = model_.result();
    const bool found = result && result->kind == Kind::found;
    message_->setVisible(result && !found);
    if (result && result->kind == Kind::noChords)
        message_->setText(QString::fromUtf8(FindKeyModel::noChordsText));
    if (result && result->kind == Kind::unreadable)
        message_->setText(QString::fromUtf8(FindKeyModel::unreadableText));
    panel_->setVisible(found);
    // The panel's old texts can stay while it is hidden, because the call that shows it again also
    // rewrites them.
    if (!found) return;
    key_->setText(model_.keyName());
    runnerUp_->setText(model_.runnerUpText());
    confidence_->setText(model_.confidenceText());
    changes_->setText(model_.changesText());
    // A hidden label takes neither a line nor the column's spacing of 10; an empty visible one
    // would leave a gap.
    changes_->setVisible(!model_.changesText().isEmpty());
    use_->setText(model_.useTitle());
    use_->setEnabled(model_.useEnabled());
    // The use button and the question with its two buttons take turns: exactly one of them is
    // shown, depending on whether the model awaits a confirmation.
    use_->setVisible(!model_.confirmingReplace());
    question_->setText(model_.replaceQuestion());
    asking_->setVisible(model_.confirmingReplace());
    makeProminent(use_);
    makeProminent(replace_);
    use_->setDefault(!model_.confirmingReplace());
    replace_->setDefault(model_.confirmingReplace());
}

void FindKeyPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A hidden popover keeps no focus: it goes away later, when the windows may be going.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // A click outside, Escape or the owner closing it: nothing carries over.
    model_.dismiss();
}

void FindKeyPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Color::surface());
    painter.setPen(Color::cardStroke());
    // A one pixel outline reaches one past the rectangle's width and height, so a popover 356 wide
    // needs a rectangle of 355 to keep its right edge inside.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

FindKeyButton::FindKeyButton(AppModel& model, LibraryTexts& texts, const SongNode& song,
                             std::function<void(const QString&)> onUse, QWidget* parent)
    : QToolButton(parent), model_(model, texts, song, std::move(onUse)) {
    setAutoRaise(true);
    setToolTip(QString::fromUtf8(FindKeyModel::help));
    setAccessibleName(QStringLiteral("Find Key"));
    setCursor(Qt::PointingHandCursor);
    Color::followTone(
        this, [this] { setIcon(SymbolIcons::icon("wand.and.stars", 15, Color::mutedInk())); });
    connect(this, &QToolButton::clicked, &model_, &FindKeyModel::find);
    connect(&model_, &FindKeyModel::changed, this, &FindKeyButton::showOutcome);
}

FindKeyButton::~FindKeyButton() {
    // The popover tells the model when it hides; neither may answer any more.
    disconnect(&model_, nullptr, this, nullptr);
    // Deleted here because the popover refers to model_, and the cleanup of child widgets by the
    // base class would come only after model_ is gone.
    FindKeyPopover* popover = popover_;
    popover_ = nullptr;
    delete popover;
}

void FindKeyButton::showOutcome() {
    if (!model_.result()) {
        if (popover_) {
            FindKeyPopover* closing = popover_;
            // Cleared before hiding: hide() runs hideEvent(), which calls the model again, and a
            // change signalled from there must find no popover to close a second time.
            popover_ = nullptr;
            closing->hide();
            // Deleted later, since this call may come from within the popover's own event or
            // button click.
            closing->deleteLater();
        }
        return;
    }
    if (!popover_) {
        popover_ = new FindKeyPopover(model_, this);
        // The accent has to be set before the refresh below, which reads it to style the buttons.
        PageAccent::set(popover_, PageAccent::of(this));
    }
    popover_->refresh();
    // The size must be settled before the move, which centres by width: a popover 356 wide starts
    // 178 left of the button's middle.
    popover_->adjustSize();
    // Under the button, its middle under the button's.
    const QPoint below = mapToGlobal(QPoint(width() / 2, height()));
    popover_->move(below.x() - popover_->width() / 2, below.y() + 4);
    popover_->show();
}

}  // namespace cadrillo
