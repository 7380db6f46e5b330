/*
 * Draws a compact button that pops up a two-entry menu and routes each entry to the library
 * models. Export runs straight away on the stored package reference, while moving goes through a
 * message box on the window first. Once confirmed, pending editor text is flushed and the move
 * itself is queued on the event loop. A guarded pointer to the box keeps a second one from opening
 * and empties itself when the box is gone.
 */
#include "app/window/PageMenu.h"

#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

#include "app/kit/Color.h"
#include "app/kit/PageButton.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"

namespace cadrillo {

PageMenu::PageMenu(LibraryModels& models, PackageRef ref, const QString& title, QWidget* parent)
    : QToolButton(parent),
      models_(models),
      model_(models.model),
      ref_(ref),
      title_(title),
      entries_(new QMenu(this)) {
    setAccessibleName(QStringLiteral("More"));
    setToolTip(QStringLiteral("More"));
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFixedSize(40, static_cast<int>(PageButtonLook::minimumHeight));
    export_ = entries_->addAction(SymbolIcons::icon("square.and.arrow.up", 14, Qt::white),
                                  QStringLiteral("Export…"));
    move_ = entries_->addAction(SymbolIcons::icon("trash", 14, Color::warning()),
                                QStringLiteral("Move to Recently Deleted"));
    setMenu(entries_);
    connect(export_, &QAction::triggered, this, [this] { models_.exports.exportPackage(ref_); });
    connect(move_, &QAction::triggered, this, &PageMenu::confirmMove);
    Color::followTone(this);
}

QString PageMenu::confirmationTitle(const QString& title) {
    return QStringLiteral("Move “") + title + QStringLiteral("” to Recently Deleted?");
}

QString PageMenu::confirmationMessage(PackageRef::Kind kind) {
    switch (kind) {
        case PackageRef::Kind::project:
            return QStringLiteral(
                "Its albums and songs go with it. You can restore it from Recently Deleted for 30 "
                "days.");
        case PackageRef::Kind::album:
            return QStringLiteral(
                "Its songs go with it. You can restore it from Recently Deleted for 30 days.");
        case PackageRef::Kind::song:
            return QStringLiteral("You can restore it from Recently Deleted for 30 days.");
    }
    return {};
}

void PageMenu::confirmMove() {
    // The box deletes itself on closing, which clears this QPointer, so the next trigger can ask
    // again.
    if (confirmation_) return;
    auto* box = new QMessageBox(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(confirmationTitle(title_));
    box->setText(confirmationTitle(title_));
    box->setInformativeText(confirmationMessage(ref_.kind));
    box->setIcon(QMessageBox::Warning);
    QPushButton* move =
        box->addButton(QStringLiteral("Move to Recently Deleted"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return then answers with Cancel, so moving the item takes a deliberate choice.
    box->setDefaultButton(QMessageBox::Cancel);
    connect(move, &QPushButton::clicked, this, [this] {
        // Open editors write their pending text before the item moves.
        models_.texts.flushPendingSaves();
        // Runs after the click has been handled. The lambda copies the reference and the models'
        // address rather than this button, so the move still happens if the menu is gone by then;
        // with model_ as the context, it is dropped if that is destroyed first.
        QTimer::singleShot(0, &model_, [models = &models_, ref = ref_] {
            models->items.moveToRecentlyDeleted(ref);
        });
    });
    confirmation_ = box;
    box->open();
}

void PageMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown()) painter.setOpacity(PageButtonLook::pressedOpacity);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), PageButtonLook::cornerRadius,
                         PageButtonLook::cornerRadius);
    painter.fillPath(shape, Color::cardFill());
    const double side = 14;
    // Centres the 14-point symbol: at the fixed width of 40 it starts at (40 - 14) / 2 = 13.
    painter.drawPixmap(QPointF((width() - side) / 2, (height() - side) / 2),
                       SymbolIcons::symbol("ellipsis", side, Color::ink(), 2));
}

}  // namespace cadrillo
