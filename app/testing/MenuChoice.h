#pragma once

// Choosing from a menu as a user does: a click on the button opens it, a click on the
// item chooses.

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace cadrillo::testsupport {

// Clicks the button, then the menu item with that text while the menu is open; false
// when the open menu had no such item (it is closed again).
inline bool chooseFromMenu(QWidget* button, const QString& itemText) {
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions())
            if (action->text() == itemText) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        menu->close();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return chosen;
}

}  // namespace cadrillo::testsupport
