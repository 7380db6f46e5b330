/*
 * Builds a warning box that returns at once and reports through callbacks when it closes. The box
 * deletes itself on closing, so callers must not keep the returned pointer beyond that.
 */
#include "app/pages/Confirmation.h"

#include <QPushButton>

namespace cadrillo::Confirmation {

QMessageBox* ask(QWidget* over, const QString& title, const QString& message,
                 const QString& actionTitle, std::function<void()> action,
                 std::function<void()> onClose) {
    auto* box = new QMessageBox(over ? over->window() : nullptr);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    box->setIcon(QMessageBox::Warning);
    QPushButton* act = box->addButton(actionTitle, QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return chooses Cancel, so the destructive action takes a deliberate click.
    box->setDefaultButton(QMessageBox::Cancel);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, act, action = std::move(action), onClose = std::move(onClose)] {
                         // Escape and the close button also end in finished, so the clicked button
                         // decides whether the action runs.
                         if (box->clickedButton() == act && action) action();
                         if (onClose) onClose();
                     });
    box->open();
    return box;
}

QAbstractButton* actionButton(QMessageBox* box) {
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QMessageBox::DestructiveRole) return button;
    // A box without a destructive button gives null.
    return nullptr;
}

}  // namespace cadrillo::Confirmation
