#pragma once

// A menu of the window that belongs to the focused editor: enabled only while an editor
// of its kinds holds the focus, and filled by that editor each time it opens.

#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>

#include <vector>

#include "app/roll/views/FocusedEditor.h"

namespace cadrillo {

class MainWindow;

class EditorMenu : public QObject {
    Q_OBJECT

  public:
    EditorMenu(MainWindow& window, const QString& title, std::vector<FocusedEditor::Kind> kinds);

    QMenu* menu() const { return menu_; }
    // The focused editor of the menu's kinds, if any.
    FocusedEditor* editor() const;

  private:
    void follow();

    // The menu bar's menus go before the window's other children: focus moving while
    // the window's pages close must find the menu gone, not freed.
    QPointer<QMenu> menu_;
    QString title_;
    std::vector<FocusedEditor::Kind> kinds_;
};

}  // namespace cadrillo
