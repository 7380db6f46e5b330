/*
 * Ties one menu-bar menu to whichever editor of its kinds holds the focus: each focus change
 * enables or greys it, and each opening refills it.
 */
#include "app/shell/EditorMenu.h"

#include <QApplication>
#include <QMenu>

#include "app/shell/MainWindow.h"

namespace cadrillo {

EditorMenu::EditorMenu(MainWindow& window, const QString& title,
                       std::vector<FocusedEditor::Kind> kinds)
    : QObject(&window), menu_(window.addOwnMenu(title)), title_(title), kinds_(std::move(kinds)) {
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        menu_->clear();
        if (FocusedEditor* focused = editor()) focused->fillMenu(title_, *menu_);
    });
    connect(qApp, &QApplication::focusChanged, this, &EditorMenu::follow);
    // An editor may hold the focus already, before any change is signalled, so the first state is
    // set here.
    follow();
}

FocusedEditor* EditorMenu::editor() const {
    for (FocusedEditor::Kind kind : kinds_)
        if (FocusedEditor* focused = FocusedEditor::focused(kind)) return focused;
    return nullptr;
}

void EditorMenu::follow() {
    if (menu_) menu_->setEnabled(editor() != nullptr);
}

}  // namespace cadrillo
