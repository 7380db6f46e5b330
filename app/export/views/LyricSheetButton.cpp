/*
 * Turns a choice in the button's menu into a PDF made in the background, then hands the result to
 * a ReadySheet. makeSheet returns at once; a future watcher brings the result or the error back to
 * the button's own thread. Once the dialog is up, the PDF's temporary folder lives exactly as long
 * as the dialog stays open.
 */
#include "app/export/views/LyricSheetButton.h"

#include <QFutureWatcher>
#include <QMenu>

#include <exception>
#include <filesystem>

#include "app/export/views/ReadySheet.h"
#include "app/library/LibraryModels.h"

namespace cadrillo {

LyricSheetButton::LyricSheetButton(LibraryModels& models, std::vector<UUID> songIDs,
                                   std::string name, bool iconOnly, QWidget* parent)
    : PageButton(iconOnly ? QString() : QStringLiteral("Lyric Sheet"), false, parent,
                 "doc.richtext"),
      models_(models),
      songIDs_(std::move(songIDs)),
      name_(std::move(name)) {
    setAccessibleName(QStringLiteral("Lyric Sheet"));
    setToolTip(
        QStringLiteral("A printable PDF of the lyrics, or the lyrics with chords and chord "
                       "shapes"));
    // Nothing to print without songs. makeSheet checks this again, because it is public and can be
    // called without going through the menu.
    setEnabled(!songIDs_.empty());
    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("Lyrics"), this, [this] { makeSheet(false); });
    // "&&": a lone "&" would underline the C as a mnemonic and hide the ampersand.
    menu_->addAction(QStringLiteral("Lyrics && Chords"), this, [this] { makeSheet(true); });
    connect(this, &QAbstractButton::clicked, this,
            [this] { menu_->popup(mapToGlobal(QPoint(0, height()))); });
}

QWidget* LyricSheetButton::make(LibraryModels& models, const std::vector<UUID>& songIDs,
                                const QString& name) {
    return new LyricSheetButton(models, songIDs, name.toStdString());
}

QString LyricSheetButton::notDownloadedMessage(long long count) {
    if (count == 1)
        return QStringLiteral(
            "One song hasn't downloaded yet, so its page may be empty. Try again in a moment.");
    return QStringLiteral(
               "%1 songs haven't downloaded yet, so their pages may be empty. Try "
               "again in a moment.")
        .arg(count);
}

void LyricSheetButton::makeSheet(bool withChords) {
    if (songIDs_.empty()) return;
    // Comes before the work starts, so that text edits still waiting to be saved aren't missed by
    // the sheet.
    models_.texts.flushPendingSaves();
    // A child of the button: if the button is destroyed first, the watcher goes with it and the
    // handler never runs on a dead `this`.
    auto* watcher = new QFutureWatcher<LyricSheets::LyricSheet>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        LyricSheets::LyricSheet sheet;
        // result() rethrows what the background work threw, so a failure ends here with a report
        // and no dialog.
        try {
            sheet = watcher->result();
        } catch (const std::exception& error) {
            models_.model.reportError(error);
            return;
        }
        auto* ready = new ReadySheet(sheet.url, models_.model, window());
        ready->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the sheet removes what is still in its folder: a saved PDF has left it.
        connect(ready, &QDialog::finished, this, [folder = sheet.url.parent_path()] {
            // The overload with an error code doesn't throw for a folder that can't be removed; an
            // exception must not leave a slot.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        ready_ = ready;
        // open() doesn't block, so the warning and sheetReady below come while the dialog is
        // showing.
        ready->open();
        if (sheet.stillArriving > 0)
            models_.model.setErrorMessage(notDownloadedMessage(sheet.stillArriving));
        emit sheetReady();
    });
    // Set only after the connection above, so that work which ends very quickly can't finish
    // unheard.
    watcher->setFuture(models_.lyricSheets.makeLyricSheet(songIDs_, name_, withChords));
}

}  // namespace cadrillo
