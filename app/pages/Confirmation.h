#pragma once

// A question before a destructive action: the action's button has the destructive
// role beside Cancel, and the dialog closes either way.

#include <QMessageBox>
#include <QString>

#include <functional>

namespace cadrillo::Confirmation {

// Shows the dialog over the widget's window without blocking; `onClose` runs when it
// closes, after `action` when the action's button closed it.
QMessageBox* ask(QWidget* over, const QString& title, const QString& message,
                 const QString& actionTitle, std::function<void()> action,
                 std::function<void()> onClose = {});

// The dialog's destructive button.
QAbstractButton* actionButton(QMessageBox* box);

}  // namespace cadrillo::Confirmation
