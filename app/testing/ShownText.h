#pragma once

// The text of a button or a menu item as Qt shows it, read as a screen reader reads it: a
// lone "&" there marks a shortcut letter and is hidden, "&&" shows as one "&".

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QMenu>

namespace cadrillo::testsupport {

inline QString shownText(QAbstractButton* button) {
    return QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
}

// The first item of the menu that shows this text, or none.
inline QAction* shownItem(QMenu& menu, const QString& text) {
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&menu);
    const QList<QAction*> actions = menu.actions();
    for (int index = 0; index < actions.size(); ++index)
        if (QAccessibleInterface* item = shown->child(index);
            item && item->text(QAccessible::Name) == text)
            return actions[index];
    return nullptr;
}

}  // namespace cadrillo::testsupport
