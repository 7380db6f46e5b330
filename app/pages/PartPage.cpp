/*
 * Decides which of three widgets stands for an instrument part and swaps them as the answer
 * changes. choose() works out the wanted content from the part's preset and the state of its drum
 * file, and replaces the shown widget only when the kind of content differs. It runs at
 * construction, when the drums model reports a change, when the item changes, and after Try Again.
 * Both the back button and the notice act on the environment's models, which must outlive the
 * page.
 */
#include "app/pages/PartPage.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "app/drums/DrumsModel.h"
#include "app/kit/BackButton.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/LoadFailedNotice.h"
#include "app/kit/MenuText.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/library/LibrarySelection.h"
#include "app/pages/PartView.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

void PartPage::registerPage(DrumPageFactory drums) {
    // The drum factory is kept in the registered function and copied into each page. The item must
    // carry both a song and a part, since both are dereferenced here.
    DetailView::registerPage(
        DetailView::PageKind::part,
        [drums = std::move(drums)](const ViewEnvironment& environment, const DetailView::Item& item,
                                   QWidget* parent) -> QWidget* {
            return new PartPage(environment, *item.song, *item.part, drums, parent);
        });
}

PartPage::PartPage(const ViewEnvironment& environment, SongNode song, InstrumentPart part,
                   DrumPageFactory drums, QWidget* parent)
    : QWidget(parent),
      environment_(environment),
      song_(std::move(song)),
      part_(std::move(part)),
      drums_(std::move(drums)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(environment_.drums, &DrumsModel::changed, this, &PartPage::choose);
    // The content starts as none, which matches no wanted kind, so this first call always builds a
    // widget.
    choose();
}

void PartPage::itemChanged(const DetailView::Item& item) {
    if (!item.song || !item.part) return;
    song_ = *item.song;
    part_ = *item.part;
    // Set here because choose() returns early when the notice is still wanted, which would leave
    // the old title on it.
    if (noticeTitle_) noticeTitle_->setText(QString::fromStdString(part_.title));
    choose();
}

// The page of a beat whose drum file can't be read: still the part's page, with its way
// back to the song and its title above the notice.
QWidget* PartPage::buildNotice() {
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(PartView::pageMargin, PartView::pageMargin, PartView::pageMargin,
                               PartView::pageMargin);
    column->setSpacing(18);
    QPushButton* back = backButton(MenuText::asIs(song_.title()), page);
    back->setObjectName(QStringLiteral("back"));
    column->addWidget(back, 0, Qt::AlignLeft);
    connect(back, &QPushButton::clicked, this, [this] {
        if (environment_.models)
            environment_.models->selection.setSelection(SidebarItem::song(song_.id()));
    });
    noticeTitle_ = new QLabel(QString::fromStdString(part_.title));
    noticeTitle_->setFont(Font::title(40));
    Color::setTextColor(noticeTitle_, Color::inkTone(1));
    column->addWidget(noticeTitle_);
    const UUID id = part_.id;
    column->addWidget(new LoadFailedNotice(drumFileName(part_),
                                           [this, id] {
                                               // The reload comes first so that choose() judges the
                                               // new state. If the file now reads, the notice gives
                                               // way to an editor; if not, the wanted content is
                                               // unchanged and the notice stays.
                                               environment_.drums->reloadGrid(id);
                                               choose();
                                           }),
                      0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

QString PartPage::drumFileName(const InstrumentPart& part) {
    return QString::fromStdString(
        LibraryLayout::partCompanionName(part.file, LibraryLayout::drumExtension));
}

LoadFailedNotice* PartPage::notice() const {
    return content_ == Content::notice ? shown_->findChild<LoadFailedNotice*>() : nullptr;
}

// The cast holds because choose() makes a PartView for this kind of content and no other.
PartView* PartPage::editor() const {
    return content_ == Content::editor ? static_cast<PartView*>(shown_) : nullptr;
}

// A part that isn't a drum kit goes straight to the part editor. For a kit, an unreadable file is
// tested before the grid, so the notice wins; a kit without a grid, or a page without a drum
// factory, falls back to the part editor.
void PartPage::choose() {
    DrumsModel& drums = *environment_.drums;
    Content wanted = Content::editor;
    if (isDrumKit(part_.preset())) {
        // Reads the drum file on first use and marks it when it can't be read.
        drums.machine(part_, song_);
        if (drums.unreadableGrids().contains(part_.id))
            wanted = Content::notice;
        else if (drums.hasGrid(part_, song_) && drums_)
            wanted = Content::drums;
    }
    // Keeps the present widget, with its scroll position and other state, when a change doesn't
    // alter the kind of content.
    if (wanted == content_) return;
    content_ = wanted;
    if (shown_) {
        // Deleted later, not at once, because the call may come from the Try Again button inside
        // this very widget. Hiding it frees its room in the layout until then.
        shown_->hide();
        shown_->deleteLater();
    }
    // The label goes with the old page, so the pointer is cleared before itemChanged() could write
    // through it. buildNotice() sets it again when a new notice is made.
    noticeTitle_ = nullptr;
    switch (wanted) {
        case Content::notice:
            shown_ = buildNotice();
            break;
        case Content::drums:
            shown_ = drums_(environment_, song_, part_, this);
            break;
        default:
            shown_ = new PartView(environment_, song_, part_, this);
            break;
    }
    layout()->addWidget(shown_);
    shown_->show();
}

}  // namespace cadrillo
