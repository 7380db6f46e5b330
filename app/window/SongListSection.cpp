/*
 * Takes a list of songs and turns it into rows under a header, all in the constructor. The count,
 * the rows and the hint are fixed from then on, so a changed list needs a new section. Row clicks
 * go to the selection object, and the button calls the function passed in.
 */
#include "app/window/SongListSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/window/SectionHeader.h"
#include "app/window/SongLine.h"

namespace cadrillo {

SongListSection::SongListSection(LibraryCloudFiles& cloudFiles, LibrarySelection& selection,
                                 const QString& title, std::vector<SongNode> songs,
                                 std::function<void()> onNew, QWidget* parent)
    : QWidget(parent) {
    auto* trailing = new QWidget(this);
    auto* trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(10);
    // Counted before the loop below moves the songs out.
    count_ = new QLabel(QString::number(songs.size()), trailing);
    count_->setFont(Font::text(Font::body));
    trailingRow->addWidget(count_);
    auto* newSong = new QToolButton(trailing);
    newSong->setText(QStringLiteral("New Song"));
    newSong->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    newSong->setAutoRaise(true);
    newSong->setCursor(Qt::PointingHandCursor);
    newSong_ = newSong;
    trailingRow->addWidget(newSong);
    // An empty function is allowed: the button still shows, but a click does nothing.
    connect(newSong, &QToolButton::clicked, this, [onNew = std::move(onNew)] {
        if (onNew) onNew();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    header_ = new SectionHeader(title, trailing, this);
    column->addWidget(header_);

    auto* content = new QWidget(this);
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(spacing);
    // The loop variable is a non-const reference so that each song can be moved into its row.
    // rows_ only points at the rows; content is their parent and deletes them.
    for (SongNode& song : songs) {
        auto* row =
            new SongLine(cloudFiles, selection, std::move(song), std::nullopt, false, content);
        rows_.push_back(row);
        rows->addWidget(row);
    }
    if (rows_.empty()) {
        hint_ = new QLabel(QStringLiteral("No songs here yet."), content);
        hint_->setFont(systemFont(14));
        rows->addWidget(hint_);
    }
    column->addWidget(new SectionBody(content, this));

    Color::followTone(this, [this, newSong] {
        Color::setTextColor(count_, Color::mutedInk());
        Color::setTextColor(newSong, Color::mutedInk());
        newSong->setIcon(SymbolIcons::icon("plus", 11, Color::mutedInk()));
        // hint_ stays null when there are songs, hence the check.
        if (hint_) Color::setTextColor(hint_, Color::mutedInk());
    });
}

}  // namespace cadrillo
