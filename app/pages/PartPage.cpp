#include "app/pages/PartPage.h"

#include <QVBoxLayout>

#include <filesystem>

#include "app/drums/DrumsModel.h"
#include "app/kit/LoadFailedNotice.h"
#include "app/library/AppModel.h"
#include "app/pages/PartView.h"
#include "core/library/LibrarySnapshot.h"
#include "core/model/InstrumentPreset.h"
#include "core/model/LibraryLayout.h"

namespace cadrillo {

void PartPage::registerPage(DrumPageFactory drums) {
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
    choose();
}

void PartPage::itemChanged(const DetailView::Item& item) {
    if (!item.song || !item.part) return;
    song_ = *item.song;
    part_ = *item.part;
    choose();
}

QString PartPage::drumFileName(const InstrumentPart& part) {
    return QString::fromStdString(
        LibraryLayout::partCompanionName(part.file, LibraryLayout::drumExtension));
}

LoadFailedNotice* PartPage::notice() const {
    return content_ == Content::notice ? shown_->findChild<LoadFailedNotice*>() : nullptr;
}

PartView* PartPage::editor() const {
    return content_ == Content::editor ? static_cast<PartView*>(shown_) : nullptr;
}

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
    if (wanted == content_) return;
    content_ = wanted;
    if (shown_) {
        shown_->hide();
        shown_->deleteLater();
    }
    switch (wanted) {
        case Content::notice: {
            shown_ = new QWidget(this);
            auto* stack = new QVBoxLayout(shown_);
            stack->setContentsMargins(24, 24, 24, 24);
            const UUID id = part_.id;
            stack->addWidget(new LoadFailedNotice(drumFileName(part_),
                                                  [this, id] {
                                                      environment_.drums->reloadGrid(id);
                                                      choose();
                                                  }),
                             0, Qt::AlignHCenter);
            stack->addStretch(1);
            break;
        }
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
