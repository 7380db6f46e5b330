#include "app/songtools/views/ChordEditBar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

namespace {

QToolButton* borderless(const QString& text, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFont(Font::text(Font::label));
    return button;
}

QToolButton* menuButton(const QString& title, QMenu*& menu, QWidget* parent) {
    auto* button = borderless(title, parent);
    menu = new QMenu(button);
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(button);
    return button;
}

}  // namespace

ChordEditBar::ChordEditBar(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    name_ = new QLabel(this);
    name_->setFont(Font::text(Font::body, Font::bold));
    row->addWidget(name_);
    change_ = menuButton(QStringLiteral("Change"), changeMenu_, this);
    row->addWidget(change_);
    addAfter_ = menuButton(QStringLiteral("Add After"), addAfterMenu_, this);
    row->addWidget(addAfter_);
    delete_ = borderless(QStringLiteral("Delete"), this);
    row->addWidget(delete_);
    row->addStretch(1);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setAccessibleName(QStringLiteral("Done editing chords"));
    close_->setToolTip(QStringLiteral("Done editing chords"));
    row->addWidget(close_);
    connect(delete_, &QToolButton::clicked, this, [this] {
        if (onDelete) onDelete();
    });
    connect(close_, &QToolButton::clicked, this, [this] {
        if (onClose) onClose();
    });
    Color::followTone(this, [this] {
        Color::setTextColor(change_, Color::ink());
        Color::setTextColor(addAfter_, Color::ink());
        Color::setTextColor(delete_, Color::warning());
        close_->setIcon(SymbolIcons::icon("xmark", 12, Color::mutedInk()));
    });
}

void ChordEditBar::set(const std::string& chord, const std::vector<std::string>& offered,
                       const QColor& accent) {
    name_->setText(QString::fromStdString(chord));
    Color::setTextColor(name_, accent);
    // The action that asked for this may still be delivering its signal.
    for (QMenu* menu : {changeMenu_, addAfterMenu_})
        for (QAction* action : menu->actions()) {
            menu->removeAction(action);
            action->deleteLater();
        }
    for (const std::string& name : offered) {
        const QString text = MenuText::asIs(name);
        if (name != chord)
            connect(changeMenu_->addAction(text), &QAction::triggered, this, [this, name] {
                if (onChange) onChange(name);
            });
        connect(addAfterMenu_->addAction(text), &QAction::triggered, this, [this, name] {
            if (onAddAfter) onAddAfter(name);
        });
    }
}

}  // namespace cadrillo
