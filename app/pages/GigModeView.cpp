/*
 * Shows one song of a set list at a time in large type, with its lyrics, and sets the metronome to
 * match. Buttons, arrow keys and swipes all lead to step, which changes index_, then calls
 * prepareSong for the metronome and the lyrics, then refresh for the labels. Lyrics are read in
 * the background and kept in lyrics_ by position; when a read ends, refresh runs again to show
 * them. A song missing from the library still appears, under the title stored in the list.
 */
#include "app/pages/GigModeView.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

#include "app/base/BackgroundTask.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SheetFrame.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryModels.h"
#include "app/metronome/MetronomeModel.h"
#include "core/model/LibraryLayout.h"
#include "core/model/SetListDetail.h"

namespace cadrillo {

namespace {

// Dimmed where there is no song to go to: Qt's own greying barely shows on the dark page.
QIcon chevron(std::string_view name) {
    QIcon icon = SymbolIcons::icon(name, 20, Color::ink());
    QColor dimmed = Color::ink();
    dimmed.setAlphaF(0.25);
    icon.addPixmap(SymbolIcons::symbol(name, 20, dimmed, 2), QIcon::Disabled);
    return icon;
}

QLabel* text(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setWordWrap(true);
    // Titles, notes and lyrics are the user's text; as plain text, a "<" in them shows as typed
    // and is not taken for markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

GigModeView::GigModeView(SetList list, int start, LibraryModels& models, MetronomeModel& metronome,
                         QWidget* parent)
    : QDialog(parent),
      list_(std::move(list)),
      songs_(list_.songs()),
      models_(models),
      metronome_(metronome) {
    setWindowTitle(QStringLiteral("Gig Mode"));
    setMinimumSize(900, 640);
    setAutoFillBackground(true);
    SheetFrame::attach(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 36, 36, 36);
    column->setSpacing(16);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(14);
    counter_ = text(this, Font::text(Font::heading, Font::bold));
    counter_->setWordWrap(false);
    bar->addWidget(counter_);
    bar->addStretch(1);
    previous_ = new QPushButton(this);
    previous_->setFlat(true);
    previous_->setAccessibleName(QStringLiteral("Previous"));
    nextButton_ = new QPushButton(this);
    nextButton_->setFlat(true);
    nextButton_->setAccessibleName(QStringLiteral("Next"));
    done_ = new QPushButton(QStringLiteral("Done"), this);
    done_->setFlat(true);
    done_->setFont(systemFont(20, QFont::DemiBold));
    // None of the three buttons may become the default one just by having the focus.
    done_->setAutoDefault(false);
    previous_->setAutoDefault(false);
    nextButton_->setAutoDefault(false);
    bar->addWidget(previous_);
    bar->addWidget(nextButton_);
    bar->addWidget(done_);
    column->addLayout(bar);

    // Everything about the song sits in one widget, so refresh can hide it as a whole when the
    // list is empty.
    block_ = new QWidget(this);
    auto* block = new QVBoxLayout(block_);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(10);
    title_ = text(block_, Font::title(56));
    detail_ = text(block_, Font::text(18, Font::bold));
    note_ = text(block_, Font::text(18));
    next_ = text(block_, systemFont(12));
    block->addWidget(title_);
    block->addWidget(detail_);
    block->addWidget(note_);
    block->addWidget(next_);
    scroll_ = new QScrollArea(block_);
    // The label follows the width of the scroll area, so long lines wrap and only the height
    // scrolls.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    lyricsText_ = text(scroll_, Font::text(24));
    lyricsText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lyricsText_->setContentsMargins(0, 8, 0, 0);
    scroll_->setWidget(lyricsText_);
    block->addWidget(scroll_, 1);
    column->addWidget(block_, 1);
    column->addStretch(0);

    Color::followTone(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Color::ground());
        setPalette(palette);
        // Neither the viewport nor the label fills its background, so the page colour shows
        // through.
        scroll_->viewport()->setAutoFillBackground(false);
        lyricsText_->setAutoFillBackground(false);
        for (QLabel* label : {title_, note_, lyricsText_})
            Color::setTextColor(label, Color::ink());
        for (QLabel* label : {counter_, detail_, next_})
            Color::setTextColor(label, Color::mutedInk());
        previous_->setIcon(chevron("chevron.left"));
        nextButton_->setIcon(chevron("chevron.right"));
        Color::setTextColor(done_, Color::ink());
    });

    connect(previous_, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(nextButton_, &QAbstractButton::clicked, this, [this] { step(+1); });
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    // The swipe works over every part of the view.
    for (QWidget* widget : findChildren<QWidget*>())
        widget->installEventFilter(this);
    // findChildren leaves out the view itself, so it is added here. Both steps must follow the
    // building of the layout: a widget created later would not be watched.
    installEventFilter(this);

    // Brings the start into the list: with 5 songs, 7 becomes 4 and -2 becomes 0. An empty list
    // also gives 0, which is no valid position then, so later code checks it against the count.
    index_ = std::min(std::max(start, 0), std::max(songCount() - 1, 0));
    prepareSong();
    refresh();
}

// Null means either a position outside the list or a song the library does not have; callers must
// handle both.
const SongNode* GigModeView::songAt(int position) const {
    if (position < 0 || position >= songCount()) return nullptr;
    return models_.setLists.song(songs_[static_cast<std::size_t>(position)]);
}

void GigModeView::step(int delta) {
    const int position = index_ + delta;
    // The list does not wrap round: a step past either end does nothing.
    if (position < 0 || position >= songCount()) return;
    index_ = position;
    prepareSong();
    refresh();
}

// Moving to the left, a negative translation, brings the next song, like turning a page. The
// distance must exceed swipeDistance; exactly that much does nothing.
void GigModeView::dragEnded(double translation) {
    if (translation < -swipeDistance)
        step(+1);
    else if (translation > swipeDistance)
        step(-1);
}

void GigModeView::prepareSong() {
    const SongNode* song = songAt(index_);
    if (!song) return;
    // A song without a tempo leaves the metronome as it was, its time signature included.
    if (song->meta.bpm) {
        // Starts from the current settings, so whatever the song does not specify keeps its value.
        MetronomeSettings settings = metronome_.settings();
        settings.bpm = *song->meta.bpm;
        settings.timeSignature = song->meta.timeSignature;
        settings.subdivision = song->meta.subdivision;
        settings.accents = song->meta.accents;
        metronome_.setSettings(settings.clamped());
    }
    // Lyrics once read are not read again while the view lives; an empty text counts as read.
    if (lyrics_.contains(index_)) return;
    const auto& library = models_.model.library();
    if (!library) return;
    ++readsStarted_;
    // The read can outlast the view, so the callback holds a guarded pointer, and the task gets
    // its own copies of the library and the folder.
    const QPointer<GigModeView> view(this);
    runInBackground(
        models_.model.pool(), QCoreApplication::instance(), TaskPriority::userInitiated,
        [library = *library, folder = song->url] {
            // A missing file and a failed read both give empty text, so the page shows no lyrics
            // in either case.
            try {
                return library.readText(LibraryLayout::lyricsFileName, folder)
                    .value_or(std::string());
            } catch (...) {
                return std::string();
            }
        },
        [view, position = index_](Outcome<std::string> read) {
            if (!view) return;
            // The position was captured when the read began, so the text goes to its own song even
            // if the user has moved on. refresh then shows whatever belongs to the current one.
            view->lyrics_[position] = read.value.value_or(std::string());
            view->refresh();
        });
}

void GigModeView::refresh() {
    const int count = songCount();
    // Positions count from 0 but show from 1: index 0 of 12 reads "1 / 12", and an empty list "0 /
    // 0".
    counter_->setText(QStringLiteral("%1 / %2").arg(count == 0 ? 0 : index_ + 1).arg(count));
    previous_->setEnabled(index_ > 0);
    nextButton_->setEnabled(index_ < count - 1);
    block_->setVisible(index_ >= 0 && index_ < count);
    // isVisibleTo ignores whether the dialog itself is on screen yet. isVisible would be false
    // during the constructor's call and leave the labels empty. Returning here also keeps the
    // index below within songs_.
    if (!block_->isVisibleTo(this)) return;
    const SetListSong& entry = songs_[static_cast<std::size_t>(index_)];
    const SongNode* song = songAt(index_);
    // The library's title wins over the one stored in the list, so a renamed song shows its
    // present name.
    title_->setText(QString::fromStdString(song ? song->meta.title : entry.title));
    const std::string detail = song ? setListDetail(song->meta) : std::string();
    detail_->setText(QString::fromStdString(detail));
    detail_->setVisible(!detail.empty());
    // The note belongs to the list entry, so it shows even when the library lacks the song.
    note_->setText(QString::fromStdString(entry.note));
    note_->setVisible(!entry.note.empty());
    if (index_ + 1 < count) {
        const SongNode* following = songAt(index_ + 1);
        next_->setText(
            QStringLiteral("Next: ") +
            QString::fromStdString(following ? following->meta.title
                                             : songs_[static_cast<std::size_t>(index_ + 1)].title));
    }
    next_->setVisible(index_ + 1 < count);
    // Text already read comes first, then the message for a song not in the library; otherwise the
    // read is still under way and the label stays blank.
    if (const auto read = lyrics_.find(index_); read != lyrics_.end())
        lyricsText_->setText(QString::fromStdString(read->second));
    else if (!song)
        lyricsText_->setText(QStringLiteral("This song isn't in your library."));
    else
        lyricsText_->setText(QString());
}

bool GigModeView::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    if (event->type() == QEvent::KeyPress) {
        // The arrows move through the list wherever the focus is, the lyrics included.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)) {
            step(key->key() == Qt::Key_Left ? -1 : +1);
            // Stops the key here, or a focused scroll area would scroll as well.
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Press and release may reach different widgets, so both points are turned into the view's
        // coordinates before they are compared.
        dragStart_ = widget->mapTo(this, mouse->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease && dragStart_) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPointF end = widget->mapTo(this, mouse->position().toPoint());
        const QPointF moved = end - *dragStart_;
        // Cleared before the step: an unhandled release travels on to the parent widgets, which
        // are filtered too, and one swipe would otherwise count more than once.
        dragStart_.reset();
        // The whole distance decides whether this was a drag at all, but only the sideways part is
        // passed on, so a long vertical drag does not change the song.
        if (std::hypot(moved.x(), moved.y()) >= dragMinimum) dragEnded(moved.x());
    }
    // Mouse events are only observed, so buttons still get their clicks.
    return false;
}

}  // namespace cadrillo
