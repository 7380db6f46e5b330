/*
 * Runs the build cycle shared by the pages that derive from it: rebuild() empties the column, sets
 * the accent, and lets the derived page's build() fill the column again. Library changes, cloud
 * arrivals, a new tone and a width that crosses the wide limit all lead to it. A title being
 * edited holds the rebuild back until editing ends. The derived page must call start() after its
 * own construction, because accent() and build() are pure virtual here.
 */
#include "app/pages/PackagePage.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/kit/BlankClick.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/library/LibraryModels.h"
#include "app/pages/PageText.h"
#include "app/window/PageColumns.h"

namespace cadrillo {

PackagePage::PackagePage(LibraryModels& models, std::optional<UUID> titleID, QWidget* parent)
    : QWidget(parent), models_(models), model_(models.model), titleID_(titleID) {
    // Made before the scroll area, so it lies beneath it: sibling widgets stack in the order they
    // are created.
    wash_ = new HeaderWash(Color::defaultAccent(), this);
    scroll_ = PageText::transparentScrollArea(this);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* holder = new QWidget(scroll_);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    content_ = new QWidget(holder);
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(32, 32, 32, 32);
    column_->setSpacing(32);
    // The content takes the width up to its maximum, and the empty stretch after it takes the
    // rest, which keeps the column at the leading side.
    row->addWidget(content_, 1);
    row->addStretch(0);
    PageText::setScrollContent(scroll_, holder);
    endsEditingOnBlankClick(content_);
    // Only crossing the limit rebuilds. Going from 1100 to 1149 just stores the width, while 1149
    // to 1150 turns isWide() true and builds the wide layout. The width starts at 0, so a page
    // begins narrow.
    trackingWidth(scroll_->viewport(), [this](double width) {
        const bool wasWide = isWide();
        width_ = width;
        if (wasWide != isWide()) rebuild();
    });
}

void PackagePage::start() {
    connect(&model_, &AppModel::snapshotChanged, this, &PackagePage::rebuild);
    connect(&models_.cloudFiles, &LibraryCloudFiles::syncArrivingChanged, this,
            &PackagePage::rebuild);
    connect(&models_.cloudFiles, &LibraryCloudFiles::recordingsArrivingChanged, this,
            &PackagePage::rebuild);
    Color::followTone(this, [this] { rebuild(); });
}

PackagePage::~PackagePage() {
    // The title goes with the page: a title just created opens for editing only once.
    if (titleID_ && models_.selection.justCreatedID() == titleID_)
        models_.selection.setJustCreatedID(std::nullopt);
}

QString PackagePage::dragText(const UUID& id) {
    return QString::fromStdString(id.text());
}

bool PackagePage::deferForTitleBeingEdited() {
    for (EditableTitle* title : content_->findChildren<EditableTitle*>()) {
        if (!title->isEditing()) continue;
        // Rebuilding now would throw the draft away with the old title.
        if (waitingFor_ != title) {
            // Remembers the title already listened to, so several changes during one edit make one
            // connection and one rebuild.
            waitingFor_ = title;
            connect(
                title, &EditableTitle::editingEnded, this,
                [this] {
                    // Cleared so that a later edit of the same title can be waited for again. The
                    // rebuild goes through the event loop because it takes down the very title
                    // that is still sending this signal.
                    waitingFor_ = nullptr;
                    QTimer::singleShot(0, this, &PackagePage::rebuild);
                },
                Qt::SingleShotConnection);
        }
        return true;
    }
    return false;
}

void PackagePage::rebuild() {
    if (deferForTitleBeingEdited()) return;
    // Read before the column is emptied, so the reader's place can be put back after the new parts
    // are in.
    const int scrolled = scroll_->verticalScrollBar()->value();
    PageText::clearLayout(column_);
    const QColor color = accent();
    PageAccent::set(this, color);
    wash_->setAccent(color);
    content_->setMaximumWidth(static_cast<int>(maximumContentWidth()));
    build(column_);
    // clearLayout() removed the previous stretch with everything else, so each build needs a new
    // one to hold the parts at the top.
    column_->addStretch(1);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

// The wash and the scroll area overlap and are in no layout, so their places are set by hand on
// each resize.
void PackagePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    wash_->setGeometry(0, 0, width(), HeaderWash::height);
    scroll_->setGeometry(rect());
}

}  // namespace cadrillo
