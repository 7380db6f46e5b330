/*
 * Builds a window-modal dialog whose count lives only in the stepper and is read through copies()
 * at the moment Repeat is clicked. Repeat hands the command to the controller and accepts; Cancel
 * only rejects. The child widgets go with the dialog, but the controller is held by reference and
 * must outlive it.
 */
#include "app/roll/views/RollRepeatSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SheetFrame.h"
#include "app/kit/Stepper.h"
#include "app/roll/RollController.h"

namespace cadrillo {

QString RollRepeatSheet::copiesText(int copies) {
    return copies == 1 ? QStringLiteral("1 copy") : QStringLiteral("%1 copies").arg(copies);
}

RollRepeatSheet::RollRepeatSheet(RollController& roll, QWidget* parent)
    : QDialog(parent), roll_(roll) {
    // Blocks the parent window while the sheet is open, but not unrelated windows of the
    // application.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Repeat Notes"));
    SheetFrame::attach(*this);
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Repeat Notes"), this);
    title->setFont(Font::text(Font::heading, Font::bold));
    column->addWidget(title);
    // The stepper works in doubles; the label cuts to int just as copies() does, so the text shown
    // and the count sent agree.
    stepper_ = new Stepper(
        1, 1, 64, 1, [](double v) { return copiesText(int(v)); }, this);
    stepper_->setFont(Font::text(Font::body));
    column->addWidget(stepper_);
    auto* explanation = new QLabel(QStringLiteral("Copies go one after another, starting where "
                                                  "the selection ends (rounded up to the grid)."),
                                   this);
    explanation->setWordWrap(true);
    explanation->setFont(Font::text(Font::caption));
    Color::setTextColor(explanation, Color::mutedInk());
    column->addWidget(explanation);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    repeat_ = new QPushButton(QStringLiteral("Repeat"), this);
    // Lets Enter trigger Repeat from elsewhere in the dialog.
    repeat_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(repeat_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(repeat_, &QPushButton::clicked, this, [this] {
        // The command is given before accept(), so it precedes the dialog's accepted and finished
        // signals.
        roll_.perform(RollCommand::repeatNotes(copies()));
        accept();
    });
}

int RollRepeatSheet::copies() const {
    return static_cast<int>(stepper_->value());
}

}  // namespace cadrillo
