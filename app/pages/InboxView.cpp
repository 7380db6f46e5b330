#include "app/pages/InboxView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryModels.h"
#include "app/pages/Confirmation.h"
#include "app/pages/IdeaRecordButton.h"
#include "app/pages/InboxPreview.h"
#include "app/pages/PageText.h"
#include "app/player/NowPlayingModel.h"
#include "app/takes/TakesModel.h"
#include "core/model/FileNaming.h"
#include "core/model/LibraryLayout.h"
#include "core/text/RelativeDate.h"

namespace cadrillo {

namespace {

constexpr double playSymbol = 28;

QString rowName(const InboxItem& item) {
    return PageText::qText(item.file);
}

QToolButton* symbolButton(const char* symbol, double size, const QColor& color,
                          const QString& label) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(SymbolIcons::icon(symbol, size, color));
    button->setIconSize(QSize(static_cast<int>(size), static_cast<int>(size)));
    button->setAccessibleName(label);
    button->setToolTip(label);
    return button;
}

}  // namespace

std::function<QWidget*(TakesModel&)>& InboxView::recordingRow() {
    static std::function<QWidget*(TakesModel&)> row;
    return row;
}

InboxView::InboxView(LibraryModels& models, TakesModel& takes, NowPlayingModel& nowPlaying,
                     QWidget* parent)
    : QWidget(parent),
      models_(models),
      model_(models.model),
      takes_(takes),
      nowPlaying_(nowPlaying),
      preview_(new InboxPreview(models.model, models.model.defaults(), this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = PageText::transparentScrollArea(this);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(32, 20, 32, 32);
    column->setSpacing(0);

    auto* heading = new QWidget;
    auto* headingColumn = new QVBoxLayout(heading);
    headingColumn->setContentsMargins(0, 12, 0, 12);
    headingColumn->setSpacing(12);
    auto* headingRow = new QHBoxLayout;
    auto* words = new QVBoxLayout;
    words->setSpacing(6);
    words->addWidget(
        PageText::label(QStringLiteral("Inbox"), Font::title(Font::pageTitle), Color::ink()));
    auto* line = PageText::label(
        QStringLiteral("Record an idea here, or save audio to the Inbox folder of your library. "
                       "File each one into a song."),
        systemFont(14), Color::mutedInk());
    line->setWordWrap(true);
    words->addWidget(line);
    headingRow->addLayout(words, 1);
    headingRow->addSpacing(12);
    ideaButton_ = new IdeaRecordButton(takes_, false);
    headingRow->addWidget(ideaButton_, 0, Qt::AlignTop);
    headingColumn->addLayout(headingRow);
    recordingSlot_ = new QWidget;
    recordingLayout_ = new QVBoxLayout(recordingSlot_);
    recordingLayout_->setContentsMargins(0, 0, 0, 0);
    recordingSlot_->hide();
    headingColumn->addWidget(recordingSlot_);
    column->addWidget(heading);

    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    column->addLayout(rows_);
    column->addStretch(1);
    PageText::setScrollContent(scroll, content);

    items_ = model_.snapshot().inbox;
    connect(&model_, &AppModel::snapshotChanged, this, &InboxView::snapshotChanged);
    connect(preview_, &InboxPreview::playingChanged, this, &InboxView::rebuild);
    connect(preview_, &InboxPreview::downloadingChanged, this, &InboxView::rebuild);
    connect(&nowPlaying_, &NowPlayingModel::isPlayingChanged, this, [this] {
        if (nowPlaying_.isPlaying()) preview_->stop();
    });
    connect(&takes_, &TakesModel::phaseChanged, this, [this] {
        const bool started = takes_.phase() != TakesModel::Phase::idle;
        if (started && !recordingStarted_) preview_->stop();
        recordingStarted_ = started;
    });
    recordingStarted_ = takes_.phase() != TakesModel::Phase::idle;
    connect(&takes_.recording(), &TakeRecording::recordingIdeaChanged, this,
            &InboxView::followRecording);
    Color::followTone(this, [this] { rebuild(); });
    followRecording();
    rebuild();
}

InboxView::~InboxView() {
    preview_->stop();
}

void InboxView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    preview_->stop();
}

std::optional<std::filesystem::path> InboxView::urlOf(const InboxItem& item) const {
    if (!model_.library()) return std::nullopt;
    // A name that is no plain name points at nothing to play, file or delete.
    return FileNaming::joinStoredName(LibraryLayout::inboxFolder(model_.library()->root()),
                                      item.file);
}

void InboxView::snapshotChanged() {
    if (model_.snapshot().inbox == items_) return;
    items_ = model_.snapshot().inbox;
    if (preview_->playing()) {
        bool kept = false;
        for (const auto& item : items_)
            kept = kept || urlOf(item) == preview_->playing();
        if (!kept) preview_->stop();
    }
    rebuild();
}

void InboxView::followRecording() {
    PageText::clearLayout(recordingLayout_);
    const bool on = takes_.recording().recordingIdea();
    if (on && recordingRow()) recordingLayout_->addWidget(recordingRow()(takes_));
    recordingSlot_->setVisible(on && recordingRow());
}

void InboxView::togglePreview(const InboxItem& item) {
    const auto url = urlOf(item);
    if (!url) return;
    preview_->toggle(*url, nowPlaying_,
                     [this](const QString& message) { model_.setErrorMessage(message); });
}

void InboxView::stopIfPlaying(const InboxItem& item) {
    const auto url = urlOf(item);
    if (url && url == preview_->playing()) preview_->stop();
}

void InboxView::fileInto(const InboxItem& item, const UUID& songID) {
    stopIfPlaying(item);
    models_.takes.fileInboxItem(item, songID);
}

void InboxView::confirmDelete(const InboxItem& item) {
    confirming_ = item;
    confirmation_ = Confirmation::ask(
        this,
        QStringLiteral("Move \u201C") + PageText::qText(item.title()) +
            QStringLiteral("\u201D to Recently Deleted?"),
        QString(), QStringLiteral("Move to Recently Deleted"),
        [this] {
            if (!confirming_) return;
            const InboxItem chosen = *confirming_;
            stopIfPlaying(chosen);
            models_.takes.deleteInboxItem(chosen);
        },
        [this] { confirming_.reset(); });
}

QString InboxView::byteCount(std::int64_t bytes) {
    if (bytes == 0) return QStringLiteral("Zero KB");
    if (bytes == 1) return QStringLiteral("1 byte");
    if (bytes < 1000) return QStringLiteral("%1 bytes").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    static const int decimals[] = {0, 1, 2, 2, 2};
    double value = static_cast<double>(bytes) / 1000;
    std::size_t unit = 0;
    for (;;) {
        const double scale = std::pow(10.0, decimals[unit]);
        const double rounded = std::round(value * scale) / scale;
        if (rounded < 1000 || unit + 1 == std::size(units)) {
            QString number = QString::number(rounded, 'f', decimals[unit]);
            if (number.contains('.')) {
                while (number.endsWith('0'))
                    number.chop(1);
                if (number.endsWith('.')) number.chop(1);
            }
            return number + ' ' + units[unit];
        }
        value /= 1000;
        ++unit;
    }
}

QString InboxView::detailLine(const InboxItem& item, Date now) {
    return PageText::qText(text::relativeDate(item.modified, now)) + QStringLiteral(" \u00B7 ") +
           (item.downloaded ? byteCount(item.size) : QStringLiteral("not downloaded"));
}

QToolButton* InboxView::playButton(const InboxItem& item) const {
    auto* row = findChild<QWidget*>(rowName(item));
    return row ? row->findChild<QToolButton*>(QStringLiteral("play")) : nullptr;
}

QMenu* InboxView::songMenu(const InboxItem& item) const {
    auto* row = findChild<QWidget*>(rowName(item));
    auto* button = row ? row->findChild<QToolButton*>(QStringLiteral("fileInto")) : nullptr;
    return button ? button->menu() : nullptr;
}

QToolButton* InboxView::deleteButton(const InboxItem& item) const {
    auto* row = findChild<QWidget*>(rowName(item));
    return row ? row->findChild<QToolButton*>(QStringLiteral("delete")) : nullptr;
}

void InboxView::fillSongMenu(QMenu* menu, const InboxItem& item) {
    auto addSongs = [this, item](QMenu* into, const std::vector<SongNode>& songs) {
        for (const SongNode& song : songs) {
            const UUID id = song.id();
            into->addAction(MenuText::asIs(song.meta.title),
                            [this, item, id] { fileInto(item, id); });
        }
        into->setEnabled(!songs.empty());
    };
    for (const ProjectNode& project : model_.snapshot().projects) {
        QMenu* projectMenu = menu->addMenu(MenuText::asIs(project.meta.title));
        bool anySong = !project.unsorted.empty();
        for (const AlbumNode& album : project.albums) {
            addSongs(projectMenu->addMenu(MenuText::asIs(album.meta.title)), album.songs);
            anySong = anySong || !album.songs.empty();
        }
        addSongs(projectMenu->addMenu(QStringLiteral("Unsorted")), project.unsorted);
        projectMenu->setEnabled(anySong);
    }
}

void InboxView::rebuild() {
    PageText::clearLayout(rows_);
    if (items_.empty()) {
        rows_->addWidget(
            PageText::label(QStringLiteral("Nothing waiting."), systemFont(14), Color::mutedInk()));
        return;
    }
    const Date now = std::chrono::system_clock::now();
    for (const InboxItem& item : items_) {
        auto* row = new QWidget;
        row->setObjectName(rowName(item));
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 4, 0, 4);
        layout->setSpacing(12);

        const auto url = urlOf(item);
        const bool playing = url && url == preview_->playing();
        QToolButton* play = nullptr;
        if (playing && preview_->downloading()) {
            play = new QToolButton;
            play->setAutoRaise(true);
            play->setFixedSize(static_cast<int>(playSymbol), static_cast<int>(playSymbol));
            play->setAccessibleName(QStringLiteral("Downloading"));
            play->setToolTip(QStringLiteral("Downloading"));
            auto* busy = new QProgressBar(play);
            busy->setRange(0, 0);
            busy->setTextVisible(false);
            busy->setGeometry(4, 11, 20, 6);
        } else {
            play = symbolButton(playing ? "stop.circle.fill" : "play.circle.fill", playSymbol,
                                Color::ink(),
                                playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
        }
        play->setObjectName(QStringLiteral("play"));
        connect(play, &QToolButton::clicked, this, [this, item] { togglePreview(item); });
        layout->addWidget(play);

        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        auto* title = PageText::label(PageText::qText(item.title()), systemFont(15, QFont::Medium),
                                      Color::ink());
        title->setWordWrap(true);
        title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2);
        text->addWidget(title);
        text->addWidget(PageText::label(detailLine(item, now), systemFont(12), Color::mutedInk()));
        layout->addLayout(text, 1);

        auto* fileInto = new QToolButton;
        fileInto->setObjectName(QStringLiteral("fileInto"));
        fileInto->setText(QStringLiteral("File into Song\u2026"));
        fileInto->setAccessibleName(QStringLiteral("File into Song"));
        fileInto->setFont(systemFont(13, QFont::DemiBold));
        fileInto->setAutoRaise(true);
        fileInto->setPopupMode(QToolButton::InstantPopup);
        hideMenuIndicator(fileInto);
        Color::setTextColor(fileInto, Color::ink());
        auto* menu = new QMenu(fileInto);
        fillSongMenu(menu, item);
        fileInto->setMenu(menu);
        layout->addWidget(fileInto);

        auto* remove = symbolButton("trash", 16, Color::warning(), QStringLiteral("Delete"));
        remove->setObjectName(QStringLiteral("delete"));
        connect(remove, &QToolButton::clicked, this, [this, item] { confirmDelete(item); });
        layout->addWidget(remove);
        rows_->addWidget(row);
    }
}

}  // namespace cadrillo
