/*
 * Builds the button and its shortcut as children of the page, which therefore owns and deletes
 * both.
 */
#include "app/kit/BackButton.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

QPushButton* backButton(const QString& title, QWidget* page) {
    auto* back = new QPushButton(title, page);
    back->setIcon(SymbolIcons::icon("chevron.left", 13, Color::ink()));
    back->setFlat(true);
    back->setFont(Font::text(Font::body, Font::bold));
    auto* key = new QShortcut(QKeySequence(QStringLiteral("Ctrl+[")), page);
    // Going through click() means the caller's one connection serves both ways, and a disabled
    // button ignores the key too.
    QObject::connect(key, &QShortcut::activated, back, &QPushButton::click);
    return back;
}

}  // namespace cadrillo
