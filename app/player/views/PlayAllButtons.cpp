/*
 * Offers a page's queue items for playing, shuffling or exporting. The buttons read items_ when
 * clicked, so setItems takes effect without reconnecting. Export builds a request, stores it in
 * exportRequest_ and passes it to the registered factory. The request and its sheet live together:
 * it is dropped when no sheet is made or when the sheet is destroyed.
 */
#include "app/player/views/PlayAllButtons.h"

#include <QDialog>
#include <QHBoxLayout>

#include "app/kit/PageButton.h"
#include "app/library/LibraryModels.h"
#include "app/player/NowPlayingModel.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

// A static inside a function exists from the first call, so a factory can be registered at any
// point of start-up.
PlayAllButtons::ExportSheetFactory& exportSheetFactory() {
    static PlayAllButtons::ExportSheetFactory factory;
    return factory;
}

}  // namespace

void PlayAllButtons::setExportSheetFactory(ExportSheetFactory factory) {
    exportSheetFactory() = std::move(factory);
}

PlayAllButtons::PlayAllButtons(std::vector<QueueItem> items, const QString& title,
                               NowPlayingModel& player, LibraryModels& models, QWidget* parent)
    : QWidget(parent), items_(std::move(items)), title_(title), player_(player), models_(models) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    play_ = new PageButton(QStringLiteral("Play"), true, this, "play.fill");
    shuffle_ = new PageButton(QStringLiteral("Shuffle"), false, this, "shuffle");
    export_ = new PageButton(QString(), false, this, "square.and.arrow.up");
    export_->setAccessibleName(QStringLiteral("Export"));
    export_->setToolTip(
        QStringLiteral("Export every song's current take as audio files, with the art"));
    row->addWidget(play_);
    row->addWidget(shuffle_);
    row->addWidget(export_);
    // Both buttons start from index 0 of the same list; only the last argument, for shuffling,
    // differs.
    connect(play_, &QAbstractButton::clicked, this,
            [this] { player_.queueControls().playAll(items_, 0, false); });
    connect(shuffle_, &QAbstractButton::clicked, this,
            [this] { player_.queueControls().playAll(items_, 0, true); });
    connect(export_, &QAbstractButton::clicked, this, [this] {
        exportRequest_ = makeExportRequest();
        presentExport();
    });
    refresh();
}

// The destroyed handler writes sheet_ and exportRequest_, which still exist in this body but not
// when the base class deletes its children.
PlayAllButtons::~PlayAllButtons() {
    // The sheet goes first, while its dismissal can still reach this row.
    delete sheet_;
}

void PlayAllButtons::setItems(std::vector<QueueItem> items) {
    items_ = std::move(items);
    refresh();
}

// An empty list disables Export alone; for the other two the help text tells what to pick first.
void PlayAllButtons::refresh() {
    export_->setEnabled(!items_.empty());
    const QString help = items_.empty()
                             ? QStringLiteral("Pick a current take on songs to play them here")
                             : QStringLiteral("Plays each song's current take");
    play_->setToolTip(help);
    shuffle_->setToolTip(help);
    setToolTip(help);
}

ExportRequest PlayAllButtons::makeExportRequest() const {
    ExportRequest request;
    request.id = UUID::random();
    request.title = title_.toStdString();
    request.numbered = true;
    const auto& snapshot = models_.model.snapshot();
    for (const QueueItem& item : items_) {
        const SongNode* song = snapshot.song(item.songID);
        // Items may outlive their songs. One whose song or take has left the snapshot is skipped,
        // so the request can hold fewer songs than items_, even none.
        if (!song) continue;
        for (const Take& take : song->takes())
            if (take.id == item.takeID) {
                request.songs.emplace_back(*song, take);
                break;
            }
    }
    return request;
}

void PlayAllButtons::presentExport() {
    delete sheet_;
    // The sheet gets a reference to the stored request. It stays valid through the sheet's own
    // destructor, since destroyed is emitted later, from QObject's.
    sheet_ = exportRequest_ && exportSheetFactory()
                 ? exportSheetFactory()(*exportRequest_, models_, this)
                 : nullptr;
    // Without a sheet to show it, the request is not kept.
    if (!sheet_) {
        exportRequest_.reset();
        return;
    }
    // Dismissing the sheet forgets the request.
    connect(sheet_, &QObject::destroyed, this, [this] {
        sheet_ = nullptr;
        exportRequest_.reset();
    });
    if (auto* dialog = qobject_cast<QDialog*>(sheet_)) {
        // A closed dialog is otherwise just hidden; deleting it is what fires destroyed and clears
        // the request.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // open returns at once and leaves the dialog modal to its window, so nothing after this
        // call may count on a result.
        dialog->open();
    } else {
        sheet_->show();
    }
}

}  // namespace cadrillo
