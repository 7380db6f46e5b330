/*
 * Shows the name of a finished PDF and lets the user close, save or share it. The sheet deletes
 * nothing itself: whoever opened it listens for finished and clears the folder, as
 * LyricSheetButton does. That is why save moves the file out first and only then accepts, and why
 * a cancelled or failed save leaves the sheet open.
 */
#include "app/export/views/ReadySheet.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

#include "app/export/views/ShareButton.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/SheetFrame.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "core/library/CoordinatedFile.h"

namespace cadrillo {

ReadySheet::ReadySheet(std::filesystem::path file, AppModel& model, QWidget* parent)
    : QDialog(parent), file_(std::move(file)), model_(model) {
    setWindowTitle(QStringLiteral("Lyric sheet ready"));
    setMinimumWidth(380);
    SheetFrame::attach(*this);
    // The default chooser, a modal file dialog. setSaveChooser can put another in its place, which
    // then decides the destination without this dialog.
    chooseSave_ =
        [](QWidget* parent,
           const std::filesystem::path& suggested) -> std::optional<std::filesystem::path> {
        const QString chosen = QFileDialog::getSaveFileName(
            parent, QStringLiteral("Save"),
            FileDialogFolder::suggested(QString::fromStdString(suggested.filename().string())),
            QStringLiteral("PDF (*.pdf)"));
        // An empty string is how getSaveFileName tells that the user cancelled.
        if (chosen.isEmpty()) return std::nullopt;
        return std::filesystem::path(chosen.toStdString());
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    auto* title = new QLabel(QStringLiteral("Lyric sheet ready"), this);
    title->setFont(Font::title(Font::sheetTitle));
    column->addWidget(title);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* icon = new QLabel(this);
    nameRow->addWidget(icon, 0, Qt::AlignTop);
    name_ = new QLabel(QString::fromStdString(file_.filename().string()), this);
    name_->setFont(Font::text(Font::body));
    name_->setWordWrap(true);
    // At most two lines.
    name_->setMaximumHeight(QFontMetrics(name_->font()).lineSpacing() * 2);
    nameRow->addWidget(name_, 1);
    column->addLayout(nameRow);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    done_ = new QPushButton(QStringLiteral("Done"), this);
    save_ = new QPushButton(QStringLiteral("Save…"), this);
    share_ = new ShareButton(this);
    // The button keeps its own copy of the path. It needs no update after a save, because a
    // successful move closes the sheet.
    share_->setFiles({file_});
    // Its folder goes when the sheet closes: a file manager would show a folder of no use.
    share_->setKeptOnlyForNow(
        QStringLiteral("The lyric sheet is kept only while this sheet is open. Use Save\u2026 to "
                       "put it in a folder of your choosing, where your file manager shows it."));
    actions->addWidget(done_);
    actions->addWidget(save_);
    actions->addWidget(share_);
    column->addLayout(actions);

    // The icon gets its pixmap only here. The ink is drawn into the pixels, so a change of tone
    // needs a new pixmap, not just a new text colour.
    Color::followTone(this, [title, icon, this] {
        Color::setTextColor(title, Color::ink());
        Color::setTextColor(name_, Color::ink());
        icon->setPixmap(SymbolIcons::symbol("doc.richtext", 13, Color::ink()));
    });
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(save_, &QAbstractButton::clicked, this, &ReadySheet::save);
}

void ReadySheet::save() {
    // setSaveChooser accepts an empty function, and calling one would throw; it counts as a
    // cancelled choice.
    const auto destination = chooseSave_ ? chooseSave_(this, file_) : std::nullopt;
    if (!destination) return;
    try {
        CoordinatedFile::move(file_, *destination);
    } catch (const std::exception& error) {
        model_.reportError(error);
        // Returning without accept keeps the folder alive, so the user can try another place.
        return;
    }
    // Emits finished, on which the opener removes the folder, so it must stay after the move.
    accept();
}

}  // namespace cadrillo
