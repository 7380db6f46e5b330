/*
 * Shows one set list and turns typing, dragging and clicks into changes of its draft. An edit
 * copies the draft, alters the copy and gives it to changeDraft, which passes it on to
 * SetListDraft for saving and brings rows and header up to date. Adds, removals and moves of
 * entries go through edits_ first and can be undone; typed text does not. Both kinds of PDF, the
 * printed list and the lyric sheets, end in setPrinted, which holds the bytes while a save dialog
 * is open. Hiding or destroying the page has the draft written at once if it is unsaved.
 */
#include "app/pages/SetListPage.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

#include "app/base/AppClock.h"
#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/FileDialogFolder.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageButton.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibrarySetLists.h"
#include "app/library/LyricSheets.h"
#include "app/pages/Confirmation.h"
#include "app/pages/LibraryPages.h"
#include "app/pages/PageText.h"
#include "app/pages/SetListDraft.h"
#include "app/pages/SetListPrint.h"
#include "app/score/views/ScoreExportDocument.h"
#include "app/window/WindowColors.h"
#include "core/model/FileNaming.h"
#include "core/model/SetListDetail.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

using PageText::qText;

// The titles are also the keys by which Actions finds its buttons, so the label and the lookup
// must use the same constant.
const QString gigTitle = QStringLiteral("Gig Mode");
const QString addSongTitle = QStringLiteral("Add Song");
const QString breakTitle = QStringLiteral("Break");
const QString printTitle = QStringLiteral("Print");
const QString lyricTitle = QStringLiteral("Lyric Sheets");

// A one-line field without a frame, in the font and colour.
QLineEdit* plainField(const QString& text, const QString& placeholder, const QFont& font,
                      const QColor& color) {
    // Made without a parent; the layout it is added to gives it one.
    auto* field = new QLineEdit(text);
    field->setPlaceholderText(placeholder);
    field->setFont(font);
    field->setFrame(false);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::PlaceholderText, Color::mutedInk());
    palette.setColor(QPalette::Base, Qt::transparent);
    field->setPalette(palette);
    // The list's style sheet would otherwise give every field a white ground.
    field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
            .arg(color.name(QColor::HexArgb)));
    return field;
}

// A 1-point rule in the card outline colour, as wide as it may be.
class Rule : public QWidget {
  public:
    Rule() {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    // The colour is asked for at each paint and not stored, so a rule needs no rebuilding to show
    // another one.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Color::cardStroke()); }
};

// The current locale's region code; none when the locale has no region.
std::optional<QString> regionCode() {
    // The default locale decides: one for English in the United States gives "US", while the plain
    // C locale has no territory and gives none.
    const QLocale locale;
    if (locale.territory() == QLocale::AnyTerritory) return std::nullopt;
    const QString code = QLocale::territoryToCode(locale.territory());
    if (code.isEmpty()) return std::nullopt;
    return code;
}

}  // namespace

// The six controls in one row, or in two rows of three when one row does not fit.
class SetListPage::Actions : public QWidget {
  public:
    // Both arrangements are built once, each with its own buttons, because a widget can sit in one
    // layout at a time. Resizing then just shows one and hides the other.
    explicit Actions(SetListPage& page) : QWidget(&page), page_(page) {
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        oneRow_ = new QWidget(this);
        twoRows_ = new QWidget(this);
        stack->addWidget(oneRow_);
        stack->addWidget(twoRows_);
        auto* row = new QHBoxLayout(oneRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        for (QWidget* control : controls())
            row->addWidget(control);
        row->addStretch(1);
        auto* rows = new QVBoxLayout(twoRows_);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(10);
        const auto second = controls();
        for (int r = 0; r < 2; ++r) {
            auto* line = new QHBoxLayout;
            line->setSpacing(10);
            // Row 0 takes controls 0 to 2 and row 1 takes 3 to 5, so this relies on controls()
            // returning six in a fixed order.
            for (int i = 0; i < 3; ++i)
                line->addWidget(second[static_cast<std::size_t>(r * 3 + i)]);
            line->addStretch(1);
            rows->addLayout(line);
        }
        twoRows_->hide();
    }

    void refresh() {
        const SetList& draft = page_.draft();
        const bool songs = !draft.songs().empty();
        // Songs in the list and songs found in the library are told apart: a list whose songs are
        // all missing can still be printed, but there are no lyrics to gather for it.
        const bool resolved = !page_.setLists_.songs(draft).empty();
        // The search covers the hidden arrangement too, so its buttons are already right when a
        // resize brings it up.
        for (PageButton* button : findChildren<PageButton*>()) {
            if (button->text() == gigTitle || button->text() == printTitle)
                button->setEnabled(songs);
            else if (button->text() == lyricTitle)
                button->setEnabled(resolved);
        }
    }

    PageButton* button(const QString& title) const {
        // Each title exists once per arrangement, so the search has to settle on one of them.
        QWidget* shown = twoRows_->isVisible() ? twoRows_ : oneRow_;
        for (PageButton* button : shown->findChildren<PageButton*>())
            if (button->text() == title) return button;
        return nullptr;
    }
    // isHidden tells of the widget's own state, so the answer also holds while the whole page is
    // off screen.
    int rows() const { return twoRows_->isHidden() ? 1 : 2; }

    QSize sizeHint() const override { return oneRow_->sizeHint(); }
    QSize minimumSizeHint() const override {
        // The width asked for is that of the two rows. With the width of the single row as the
        // minimum, the layout would never make this widget narrow enough for the second
        // arrangement to be needed.
        return {twoRows_->sizeHint().width(), oneRow_->sizeHint().height()};
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The first arrangement whose ideal width fits, else the last.
        const bool fits = oneRow_->sizeHint().width() <= width();
        oneRow_->setVisible(fits);
        twoRows_->setVisible(!fits);
    }

  private:
    // Makes six new controls on every call; the order of the returned list is the order on screen.
    std::vector<QWidget*> controls() {
        auto* gig = new PageButton(gigTitle, true, nullptr, "music.mic");
        gig->setToolTip(
            QStringLiteral("One song at a time, lyrics large, the metronome set to each song"));
        connect(gig, &PageButton::clicked, &page_, [this] { page_.setGigFrom(0); });
        // Hidden and not left out, so the two rows of three still find six controls. A hidden
        // widget takes no room in its layout.
        if (!LibraryPages::filledSlots().gigMode) gig->hide();
        auto* add = new PageButton(addSongTitle, false, nullptr, "plus");
        connect(add, &PageButton::clicked, &page_, [this, add] {
            // Filled at each click, so the menu offers the songs of the current snapshot.
            page_.fillAddSongMenu();
            page_.addSongMenu_->popup(add->mapToGlobal(QPoint(0, add->height())));
        });
        auto* pause = new PageButton(breakTitle, false, nullptr, "pause");
        pause->setToolTip(QStringLiteral("A break (or any divider) between songs"));
        connect(pause, &PageButton::clicked, &page_, [this] { page_.addBreak(); });
        auto* print = new PageButton(printTitle, false, nullptr, "printer");
        print->setToolTip(QStringLiteral("The list in big type for the stage floor"));
        connect(print, &PageButton::clicked, &page_, [this] { page_.printList(); });
        auto* lyrics = new PageButton(lyricTitle, false, nullptr, "doc.richtext");
        lyrics->setToolTip(QStringLiteral("Every song's lyrics and chords in set order, one PDF"));
        connect(lyrics, &PageButton::clicked, &page_, [this] { page_.makeLyricSheets(); });
        auto* more = new PageButton(QString(), false, nullptr, "ellipsis");
        more->setAccessibleName(QStringLiteral("More"));
        connect(more, &PageButton::clicked, &page_, [this, more] {
            QMenu menu;
            menu.addAction(QStringLiteral("Move to Recently Deleted"), &page_,
                           [this] { page_.confirmDelete(); });
            menu.exec(more->mapToGlobal(QPoint(0, more->height())));
        });
        return {gig, add, pause, print, lyrics, more};
    }

    SetListPage& page_;
    QWidget* oneRow_;
    QWidget* twoRows_;
};

SetListPage::SetListPage(AppModel& model, LibrarySetLists& setLists, LyricSheets& lyricSheets,
                         const SetListNode& node, QWidget* parent)
    : QWidget(parent),
      setLists_(setLists),
      lyricSheets_(lyricSheets),
      model_(model),
      name_(node.name) {
    // Made before the fields and rows, since draft() reads through it and rebuildRows needs it. As
    // a child of the page it is deleted with it.
    draft_ = new SetListDraft(model_, setLists_, node.name, node.list, this);
    // A debug setting of "true" starts the page with gig mode at the first song. This sets the
    // value alone; setGigFrom is not run, so no signal goes out.
    if (const UserDefaults* defaults = LibraryPages::filledSlots().defaults;
        defaults && defaults->data(debugGigModeKey) == "true")
        gigFrom_ = 0;
    connect(draft_, &SetListDraft::adopted, this, [this] {
        // The fields report typing through textEdited, which setText does not emit, so taking over
        // the new text can't come back as an edit. The blockers keep the other signals of the
        // fields quiet as well.
        const QSignalBlocker a(title_), b(date_), c(place_);
        title_->setText(qText(draft().title));
        date_->setText(qText(draft().date));
        place_->setText(qText(draft().place));
        rebuildRows();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 20, 32, 0);
    layout->setSpacing(14);
    title_ = plainField(qText(node.list.title), QStringLiteral("Set list name"),
                        Font::title(Font::pageTitle), Color::ink());
    layout->addWidget(title_);
    connect(title_, &QLineEdit::textEdited, this, [this](const QString& text) {
        SetList list = draft();
        list.title = text.toStdString();
        changeDraft(std::move(list));
    });

    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    // Builds a labelled field for one text of the list; the member pointer says which text an edit
    // writes. The inner callback copies that pointer, because it outlives this call.
    const auto fieldRow = [&](const QString& label, const QString& prompt, const std::string& text,
                              std::string SetList::*member) {
        auto* column = new QWidget;
        column->setMaximumWidth(260);
        auto* stack = new QVBoxLayout(column);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(4);
        stack->addWidget(PageText::label(label, Font::text(Font::label), Color::mutedInk()));
        auto* field = plainField(qText(text), prompt, systemFont(14), Color::ink());
        field->setTextMargins(10, 8, 10, 8);
        field->setStyleSheet(
            QStringLiteral(
                "QLineEdit { background: %1; border: none; border-radius: 6px; color: %2; }")
                .arg(Color::cardFill().name(QColor::HexArgb), Color::ink().name(QColor::HexArgb)));
        stack->addWidget(field);
        connect(field, &QLineEdit::textEdited, this, [this, member](const QString& value) {
            SetList list = draft();
            list.*member = value.toStdString();
            changeDraft(std::move(list));
        });
        fields->addWidget(column, 1);
        return field;
    };
    date_ = fieldRow(QStringLiteral("Date"), datePrompt(model_.clock()->wallTime()), node.list.date,
                     &SetList::date);
    place_ = fieldRow(QStringLiteral("Place"), QStringLiteral("Where you're playing"),
                      node.list.place, &SetList::place);
    fields->addStretch(0);
    layout->addLayout(fields);

    count_ = PageText::label(QString(), systemFont(12), Color::mutedInk());
    layout->addWidget(count_);
    actions_ = new Actions(*this);
    layout->addWidget(actions_);
    emptyHint_ = PageText::label(
        QStringLiteral("Add songs from anywhere in your library, in the order you'll play them."),
        systemFont(14), Color::mutedInk());
    layout->addWidget(emptyHint_);

    list_ = new QListWidget(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    list_->viewport()->setAutoFillBackground(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](QPoint at) {
        // Below the last row there is no item, which gives row -1 and no menu. Otherwise the row
        // number is also the entry's index, as rebuildRows makes one row per entry.
        const int row = list_->row(list_->itemAt(at));
        if (row < 0) return;
        QMenu menu;
        menu.addAction(QStringLiteral("Remove"), this,
                       [this, row] { removeEntry(static_cast<std::size_t>(row)); });
        menu.exec(list_->viewport()->mapToGlobal(at));
    });
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                // Moves while the rows are being filled are not the user's and must not become
                // edits.
                if (rebuilding_) return;
                // The list reports the row before which the moved one goes.
                const int to = destination > start ? destination - 1 : destination;
                // Queued, because moveEntry clears and refills the list, which must not happen
                // while its model is still in the middle of reporting the move.
                QMetaObject::invokeMethod(
                    this,
                    [this, start, to] {
                        moveEntry(static_cast<std::size_t>(start), static_cast<std::size_t>(to));
                    },
                    Qt::QueuedConnection);
            });
    layout->addWidget(list_, 1);

    addSongMenu_ = new QMenu(this);
    // Songs may have been renamed, added or removed, which changes the count line, the lyric
    // button and what each row says about its song.
    connect(&model_, &AppModel::snapshotChanged, this, [this] {
        refreshHeader();
        rebuildRows();
    });
    // Row widgets carry the colours they were made with, so another tone needs new ones.
    Color::followTone(this, [this] {
        rebuildRows();
        refreshHeader();
    });
    rebuildRows();
    refreshHeader();
}

SetListPage::~SetListPage() {
    // The draft is a child and is deleted after this body, so it can still be used here. A hide
    // that comes with the destruction no longer reaches this class's hideEvent, so the write is
    // asked for here too.
    draft_->leave();
}

void SetListPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page left open overnight offers the new day.
    date_->setPlaceholderText(datePrompt(model_.clock()->wallTime()));
    // With a path stored under the debug key, each showing of the page writes the list's PDF there
    // and prints its size; without one, nothing more happens.
    const UserDefaults* defaults = LibraryPages::filledSlots().defaults;
    if (!defaults) return;
    const auto path = defaults->data(debugExportKey);
    if (!path) return;
    const auto pdf = setListPDF(draft(), setLists_, regionCode());
    if (pdf) {
        // A failed write is ignored, and the line printed all the same.
        QFile out(QString::fromStdString(*path));
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(*pdf);
    }
    // A list that gave no PDF prints 0 bytes. The flush hands the line on at once, even when the
    // output goes to a pipe and would be buffered.
    std::printf("SETLISTPDF wrote %lld bytes\n", static_cast<long long>(pdf ? pdf->size() : 0));
    std::fflush(stdout);
}

void SetListPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the page writes an unsaved draft at once.
    draft_->leave();
}

void SetListPage::itemChanged(const DetailView::Item& item) {
    // The draft decides whether to take the list over; items without a set list are ignored.
    if (item.setList) draft_->nodeChanged(item.setList->list);
}

QString SetListPage::datePrompt(std::chrono::system_clock::time_point now) {
    // Goes through milliseconds since the epoch into local time, so the day is the one on the
    // user's calendar. In English it reads like "Sat 14 Mar". It is a hint in the empty field and
    // is never written into the list.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime().date(),
                              QStringLiteral("ddd d MMM"));
}

const SetList& SetListPage::draft() const {
    return draft_->draft();
}

void SetListPage::changeDraft(SetList list) {
    // Compared before the change, while draft() still gives the old list. New text in a break
    // alters neither the number of entries nor the songs, so the field being typed in is not
    // replaced under the cursor.
    const bool structure =
        list.entries.size() != draft().entries.size() || list.songs() != draft().songs();
    draft_->change(std::move(list));
    if (structure) rebuildRows();
    refreshHeader();
}

QString SetListPage::songDetail(const SongMeta& meta) {
    return QString::fromStdString(setListDetail(meta));
}

QString SetListPage::countLine() const {
    // Breaks are not counted, while songs missing from the library are. Three songs with one of
    // them missing read "3 songs · 1 not found in your library".
    const auto songs = draft().songs();
    QString line =
        songs.size() == 1 ? QStringLiteral("1 song") : QStringLiteral("%1 songs").arg(songs.size());
    std::size_t missing = 0;
    for (const SetListSong& song : songs)
        if (!setLists_.song(song)) ++missing;
    if (missing > 0) line += QStringLiteral(" \u00B7 %1 not found in your library").arg(missing);
    return line;
}

void SetListPage::refreshHeader() {
    count_->setText(countLine());
    // The hint goes by entries and not songs, so a list with just a break no longer shows it.
    emptyHint_->setVisible(draft().entries.empty());
    actions_->refresh();
}

void SetListPage::addSong(const SongNode& song) {
    SetList list = draft();
    // The title is stored beside the id, so songRow still has a name to show when the library no
    // longer holds the song.
    edits_.add(list, SetListSong{song.id(), song.title(), ""});
    changeDraft(std::move(list));
}

void SetListPage::addBreak() {
    SetList list = draft();
    edits_.add(list, SetList::Divider{"Break"});
    changeDraft(std::move(list));
}

void SetListPage::removeEntry(std::size_t index) {
    SetList list = draft();
    // An index past the end changes nothing and records no step, so the draft is left alone.
    if (!edits_.remove(list, index)) return;
    changeDraft(std::move(list));
    rebuildRows();
}

void SetListPage::moveEntry(std::size_t from, std::size_t to) {
    SetList list = draft();
    if (!edits_.move(list, from, to)) {
        // The view has already moved its row by the time a refused move gets here; rebuilding puts
        // the rows back in the draft's order.
        rebuildRows();
        return;
    }
    changeDraft(std::move(list));
    // Needed besides changeDraft: a song moved past a break leaves the number of entries and the
    // order of the songs as they were, so no rebuild happens there.
    rebuildRows();
}

void SetListPage::undo() {
    SetList list = draft();
    if (!edits_.undo(list)) return;
    changeDraft(std::move(list));
    // An undone move may have crossed nothing but a break, which changeDraft does not count as a
    // change of structure. The same holds for redo.
    rebuildRows();
}

void SetListPage::redo() {
    SetList list = draft();
    if (!edits_.redo(list)) return;
    changeDraft(std::move(list));
    rebuildRows();
}

// The position counts songs from 0, without breaks. Listeners hear of every call, but gig mode
// itself starts just when there is a position and its slot is filled.
void SetListPage::setGigFrom(std::optional<int> from) {
    gigFrom_ = from;
    emit gigFromChanged();
    if (from && LibraryPages::filledSlots().gigMode)
        LibraryPages::filledSlots().gigMode(*this, draft(), *from);
}

void SetListPage::setPrinted(std::optional<QByteArray> pdf, const QString& name) {
    // The bytes are kept here because the dialog answers later through signals. Without a PDF the
    // old bytes are dropped, the change is announced and no dialog opens.
    printed_ = std::move(pdf);
    emit printedChanged();
    if (!printed_) return;
    // A dialog left from an earlier print goes before the new one comes, so two don't compete for
    // the same printed_.
    if (exporter_) exporter_->deleteLater();
    auto* dialog = new QFileDialog(
        this, QString(),
        FileDialogFolder::suggested(name.isEmpty() ? qText(FileNaming::safeName(draft().title)) +
                                                         QStringLiteral(".pdf")
                                                   : name),
        FileDialogFolder::filter(QStringLiteral("PDF"), {"pdf"}));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("pdf"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) {
        // Saves what printed_ holds at the moment of choosing; with nothing held there is nothing
        // to write.
        if (!printed_) return;
        // Written whole beside the place and then put there, so a failed save leaves a
        // file already there as it was.
        if (ScoreExportDocument{*printed_, ScoreExportDocument::pdf()}.write(file))
            model_.setErrorMessage(QStringLiteral("\u201C") + QFileInfo(file).fileName() +
                                   QStringLiteral("\u201D couldn't be saved there. Nothing in "
                                                  "that folder was changed; try another place."));
    });
    // Comes after saving and after cancelling alike, so the bytes are let go either way.
    connect(dialog, &QFileDialog::finished, this, [this] {
        printed_.reset();
        emit printedChanged();
    });
    exporter_ = dialog;
    // Returns at once instead of waiting for the answer, so the rest of the work lies in the two
    // callbacks above.
    dialog->open();
}

void SetListPage::printList() {
    setPrinted(setListPDF(draft(), setLists_, regionCode()));
}

void SetListPage::makeLyricSheets() {
    // The ids are gathered before the work starts, so edits made to the list meanwhile don't
    // affect the sheet. Songs the library can't find are left out.
    std::vector<UUID> ids;
    for (const SongNode* song : setLists_.songs(draft()))
        ids.push_back(song->id());
    // A child of the page: if the page goes first, the watcher goes with it and the callback never
    // runs on a deleted page.
    auto* watcher = new QFutureWatcher<LyricSheets::LyricSheet>(this);
    connect(watcher, &QFutureWatcher<LyricSheets::LyricSheet>::finished, this, [this, watcher] {
        watcher->deleteLater();
        try {
            // An exception from the background work is thrown again here, which is why the call
            // stands inside the try.
            const LyricSheets::LyricSheet sheet = watcher->result();
            QFile file(QString::fromStdString(sheet.url.string()));
            // A sheet that can't be read counts as no PDF, so no save dialog opens.
            if (!file.open(QIODevice::ReadOnly)) return setPrinted(std::nullopt);
            // Named for what it holds, so it doesn't take the printed list's name.
            setPrinted(file.readAll(), QString::fromStdString(sheet.url.filename().string()));
        } catch (const std::exception& error) {
            model_.reportError(error);
        }
    });
    // Set after the signal is connected, so work that finishes at once is not missed.
    watcher->setFuture(lyricSheets_.makeLyricSheet(std::move(ids), draft().title, true));
}

void SetListPage::confirmDelete() {
    confirmation_ =
        Confirmation::ask(this,
                          QStringLiteral("Move \u201C") + qText(draft().title) +
                              QStringLiteral("\u201D to Recently Deleted?"),
                          QString(), QStringLiteral("Move to Recently Deleted"), [this] {
                              // The moved list must not be written back by a save still waiting.
                              draft_->forget();
                              // After forget, the leave calls from hideEvent and the destructor
                              // write nothing either, so it has to come before this deletion.
                              setLists_.deleteSetList(name_, draft().title);
                          });
}

void SetListPage::fillAddSongMenu() {
    addSongMenu_->clear();
    for (const ProjectNode& project : model_.snapshot().projects) {
        QMenu* sub = addSongMenu_->addMenu(MenuText::asIs(project.title()));
        const auto songButtons = [&](const std::vector<SongNode>& songs) {
            for (const SongNode& song : songs)
                sub->addAction(MenuText::asIs(song.title()), this, [this, id = song.id()] {
                    // The song is looked up by id at the click, because the snapshot may have been
                    // replaced since the menu was filled and a kept node could be gone. If the
                    // song is gone too, nothing is added.
                    if (const SongNode* found = model_.snapshot().song(id)) addSong(*found);
                });
        };
        for (const AlbumNode& album : project.albums) {
            sub->addSection(qText(album.title()));
            songButtons(album.songs);
        }
        if (!project.unsorted.empty()) {
            sub->addSection(QStringLiteral("Unsorted"));
            songButtons(project.unsorted);
        }
    }
}

std::vector<int> SetListPage::shownNumbers() const {
    std::vector<int> numbers;
    // Reads the numbers rebuildRows stored with the items, where 0 marks a row that is no song:
    // song, break, song gives 1, 0, 2.
    for (int row = 0; row < list_->count(); ++row)
        numbers.push_back(list_->item(row)->data(Qt::UserRole).toInt());
    return numbers;
}

PageButton* SetListPage::actionButton(const QString& title) const {
    return actions_->button(title);
}

int SetListPage::actionRows() const {
    return actions_->rows();
}

QWidget* SetListPage::actions() const {
    return actions_;
}

// Replaces all rows with one per entry, whatever its kind, so that a row number is always an entry
// index. The context menu, dragging and the callbacks of the rows depend on that.
void SetListPage::rebuildRows() {
    rebuilding_ = true;
    list_->clear();
    int number = 0;
    const SetList& list = draft();
    for (std::size_t index = 0; index < list.entries.size(); ++index) {
        QWidget* row = nullptr;
        int shown = 0;
        if (const auto* song = std::get_if<SetListSong>(&list.entries[index])) {
            // Songs alone advance the number, so a break between the first and second song leaves
            // no gap.
            shown = ++number;
            row = songRow(index, *song, shown);
        } else if (const auto* divider = std::get_if<SetList::Divider>(&list.entries[index])) {
            row = breakRow(index, divider->label);
        } else {
            // Any other kind of entry is shown as plain text without a field, but keeps its row so
            // the indexes stay in step.
            row = PageText::label(qText(std::get<SetList::Other>(list.entries[index]).text),
                                  Font::text(Font::body), WindowColors::line());
        }
        auto* item = new QListWidgetItem(list_);
        item->setData(Qt::UserRole, shown);
        // Without the drop flag a row can't be dropped onto another one, so a drag always lands
        // between rows.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
        // The list lays its rows out by the item's size hint and does not ask the widget, so the
        // height has to be passed on.
        item->setSizeHint(row->sizeHint());
        list_->setItemWidget(item, row);
    }
    rebuilding_ = false;
}

QWidget* SetListPage::songRow(std::size_t index, const SetListSong& entry, int number) {
    // Null when the library doesn't hold the song. The row then falls back on the stored title,
    // says so beside it and leaves out the detail line.
    const SongNode* song = setLists_.song(entry);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(14);
    auto* numberLabel = PageText::label(QString::number(number),
                                        Font::text(Font::heading, Font::bold), Color::mutedInk());
    numberLabel->setFixedWidth(28);
    numberLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(numberLabel, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(10);
    // The library's title comes before the stored one, so a renamed song shows its new name.
    titleLine->addWidget(PageText::label(qText(song ? song->title() : entry.title),
                                         systemFont(17, QFont::DemiBold), Color::ink()));
    if (!song)
        titleLine->addWidget(PageText::label(QStringLiteral("not in your library"), systemFont(12),
                                             Color::mutedInk()));
    titleLine->addStretch(1);
    column->addLayout(titleLine);
    if (song) {
        const QString detail = songDetail(song->meta);
        if (!detail.isEmpty())
            column->addWidget(PageText::label(detail, Font::text(Font::body), Color::mutedInk()));
    }
    auto* note =
        plainField(qText(entry.note), QStringLiteral("Note (capo, who starts, segue\u2026)"),
                   systemFont(12), Color::mutedInk());
    connect(note, &QLineEdit::textEdited, this, [this, index](const QString& text) {
        SetList list = draft();
        // The row edits whatever entry holds its position now, if it is a song.
        if (index >= list.entries.size()) return;
        auto* song = std::get_if<SetListSong>(&list.entries[index]);
        if (!song) return;
        song->note = text.toStdString();
        changeDraft(std::move(list));
    });
    column->addWidget(note);
    layout->addLayout(column, 1);

    auto* gig = new QToolButton;
    gig->setIcon(QIcon(SymbolIcons::symbol("play.circle", 20, Color::mutedInk(), 2)));
    gig->setIconSize(QSize(20, 20));
    gig->setFixedSize(26, 26);
    gig->setAutoRaise(true);
    gig->setObjectName(QStringLiteral("gig"));
    gig->setToolTip(QStringLiteral("Gig Mode from this song"));
    gig->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Rows number songs from 1 and setGigFrom counts from 0, so the row marked 3 passes 2.
    connect(gig, &QToolButton::clicked, this, [this, number] { setGigFrom(number - 1); });
    if (!LibraryPages::filledSlots().gigMode) gig->hide();
    layout->addWidget(gig, 0, Qt::AlignTop);
    return row;
}

QWidget* SetListPage::breakRow(std::size_t index, const std::string& text) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(10);
    layout->addWidget(new Rule, 1);
    auto* field = plainField(qText(text), QStringLiteral("Break"),
                             Font::text(Font::body, Font::bold), Color::mutedInk());
    field->setAlignment(Qt::AlignCenter);
    // Keeps the field just as wide as its text, or as its placeholder when empty, plus 12 points.
    // The rules on both sides share the rest of the row, which keeps the text centred.
    const auto fit = [field] {
        const QString shown = field->text().isEmpty() ? field->placeholderText() : field->text();
        field->setFixedWidth(field->fontMetrics().horizontalAdvance(shown) + 12);
    };
    fit();
    connect(field, &QLineEdit::textEdited, this, [this, index, fit](const QString& value) {
        // The callback holds its own copy of fit, whose field is the sender itself and so still
        // exists whenever this runs.
        fit();
        SetList list = draft();
        if (index >= list.entries.size()) return;
        list.entries[index] = SetList::Divider{value.toStdString()};
        changeDraft(std::move(list));
    });
    layout->addWidget(field);
    layout->addWidget(new Rule, 1);
    return row;
}

}  // namespace cadrillo
