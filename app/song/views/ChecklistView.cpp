/*
 * Shows one checklist file as a card of editable rows. load() asks for a read, adopt() decides
 * whether its text replaces the document in memory, and showDocument() brings the rows in line. An
 * edit goes the other way: a row calls the card with its item's id, the card changes the document,
 * refreshes the rows and schedules a save, which PendingSave later runs through save(). The text
 * last read is kept as the base that a save is made against. Changes are saved only while the file
 * counts as loaded.
 */
#include "app/song/views/ChecklistView.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/base/ThemeTone.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SectionLoadNotice.h"
#include "app/kit/TickedBox.h"
#include "app/library/LibraryModels.h"
#include "app/library/SectionFileRead.h"
#include "app/song/views/FileDropPassThrough.h"
#include "app/song/views/PendingSave.h"
#include "app/songtools/views/HistoryButton.h"
#include "app/window/SectionHeader.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// The item's check box: an empty square, or a filled one with a tick in the accent.
class CheckMark : public QAbstractButton {
  public:
    explicit CheckMark(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(18, 20);
        setCursor(Qt::PointingHandCursor);
        // A click on the box leaves the keyboard focus where it is, so an item being typed keeps
        // its cursor.
        setFocusPolicy(Qt::NoFocus);
    }
    void setDone(bool done) {
        done_ = done;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(2.5, 3.5, 13, 13);
        if (done_) {
            paintTickedBox(painter, box, PageAccent::of(this));
        } else {
            const QColor grey =
                ThemeTone::shared().neutral() ? QColor(99, 99, 102) : QColor(92, 113, 91);
            painter.setPen(QPen(grey, 1.4));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box, 3, 3);
        }
    }

  private:
    bool done_ = false;
};

QString lineBreaksAsSpaces(const QString& text) {
    QString result = text;
    // The pair goes first so that it gives one space: "a\r\nb" becomes "a b", where replacing the
    // two characters singly would leave two spaces.
    result.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return result;
}

}  // namespace

// ---- Row ----

ChecklistView::Row::Row(ChecklistView& card, const ChecklistDocument::Item& item)
    : QWidget(&card),
      card_(card),
      id_(item.id),
      check_(new CheckMark(this)),
      field_(new QLineEdit(this)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(check_, 0, Qt::AlignVCenter);
    layout->addWidget(field_, 1);
    field_->setFrame(false);
    FileDropPassThrough::install(field_);
    Color::clearGround(field_);
    QFont font = field_->font();
    font.setPointSizeF(14);
    field_->setFont(font);
    connect(static_cast<QAbstractButton*>(check_), &QAbstractButton::clicked, this,
            [this] { card_.toggle(id_); });
    // textEdited reports only what the user types, not setText, so display() can fill the field
    // without starting another edit and another save.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { card_.edit(id_, text); });
    display(item);
}

void ChecklistView::Row::display(const ChecklistDocument::Item& item) {
    done_ = item.isDone;
    static_cast<CheckMark*>(check_)->setDone(item.isDone);
    const QString text = QString::fromStdString(item.text);
    // Each keystroke comes back here through edit() and showDocument(). Setting the same text
    // again would send the cursor to the end of the field while the user types in its middle.
    if (field_->text() != text) field_->setText(text);
    QFont font = field_->font();
    font.setStrikeOut(item.isDone);
    field_->setFont(font);
    Color::setTextColor(field_, item.isDone ? Color::mutedInk() : Color::ink());
}

void ChecklistView::Row::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Move Up"), this, [this] { card_.move(id_, -1); });
    menu.addAction(QStringLiteral("Move Down"), this, [this] { card_.move(id_, 1); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Delete Item"), this, [this] { card_.remove(id_); });
    menu.exec(event->globalPos());
}

// ---- The card ----

ChecklistView::ChecklistView(LibraryModels& models, PackageRef owner, std::string file,
                             const QString& title, QWidget* accessory, QWidget* parent)
    : QWidget(parent),
      models_(models),
      model_(models.model),
      owner_(owner),
      file_(std::move(file)),
      header_(nullptr),
      progress_(new QLabel),
      body_(nullptr),
      rowsLayout_(new QVBoxLayout),
      newItem_(new QLineEdit) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    progress_->setFont(Font::text(Font::body));
    Color::followTone(progress_,
                      [label = progress_] { Color::setTextColor(label, Color::mutedInk()); });
    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    trailingLayout->addWidget(progress_);
    history_ = new HistoryButton(models_.model, models_.texts, owner_, file_, title, trailing);
    trailingLayout->addWidget(history_);
    if (accessory) trailingLayout->addWidget(accessory);
    header_ = new SectionHeader(title, trailing, this);
    layout->addWidget(header_);

    auto* content = new QWidget;
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(8);
    // The rows stand in a holder of their own, shown once they are all made: each widget
    // shown one by one in a visible layout lays out the whole window again.
    rowsHolder_ = new QWidget(content);
    rowsHolder_->setLayout(rowsLayout_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(8);
    body_->addWidget(rowsHolder_);
    rowsHolder_->hide();

    auto* addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 4, 0, 4);
    addRow->setSpacing(10);
    auto* plus = new QLabel(QStringLiteral("+"), content);
    plus->setFixedWidth(18);
    plus->setAlignment(Qt::AlignCenter);
    QFont plusFont = plus->font();
    plusFont.setPointSizeF(14);
    plusFont.setWeight(QFont::Medium);
    plus->setFont(plusFont);
    Color::followTone(plus, [plus] { Color::setTextColor(plus, Color::mutedInk()); });
    newItem_->setPlaceholderText(QStringLiteral("Add an item"));
    newItem_->setFrame(false);
    FileDropPassThrough::install(newItem_);
    Color::clearGround(newItem_);
    QFont fieldFont = newItem_->font();
    fieldFont.setPointSizeF(14);
    newItem_->setFont(fieldFont);
    addRow->addWidget(plus);
    // The field was made without a parent in the initializer list; from here on the content widget
    // owns it.
    newItem_->setParent(content);
    addRow->addWidget(newItem_, 1);
    body_->addLayout(addRow);
    layout->addWidget(new SectionBody(content, this));
    layout->addStretch(1);
    connect(newItem_, &QLineEdit::returnPressed, this, &ChecklistView::commitNewItem);

    // Made before the first load, because adopt() asks it whether a save is pending.
    saves_ = std::make_unique<PendingSave>(models_.model, models_.texts, models_.cloudFiles, owner_,
                                           file_, [this] { load(); });
    load();
}

ChecklistView::~ChecklistView() {
    // Goes first, while the document and the other members still exist, because the save function
    // it is given calls back into this card.
    saves_.reset();
}

QString ChecklistView::progressText() const {
    const ChecklistProgress progress = document_.progress();
    // An empty list has no counter, and showDocument() hides the label for an empty text. Two of
    // five items done gives "2/5".
    if (progress.total == 0) return {};
    return QStringLiteral("%1/%2").arg(progress.done).arg(progress.total);
}

void ChecklistView::load() {
    // Reads are numbered, and only the newest counts: with 3 and 4 both under way, 4 is adopted
    // and 3 is dropped, whichever comes in first. The edit count is copied along with the number,
    // so a change made during the read shows as a difference when it arrives.
    const std::uint64_t read = ++askedRead_;
    // Nothing is typed before the first read is in.
    if (shownRead_ == 0) newItem_->setEnabled(false);
    SectionFileRead::later(models_.model, models_.cloudFiles, models_.texts, file_, owner_, this,
                           [this, read, edits = edits_](SectionLoad load) {
                               // A newer read was asked for: it reads what changed since.
                               if (read != askedRead_) return;
                               shownRead_ = read;
                               adopt(std::move(load), edits != edits_);
                           });
}

void ChecklistView::adopt(SectionLoad load, bool editedMeanwhile) {
    loadState_ = std::move(load);
    // A save that failed is still held, or one was made while the file was read: the
    // edited document stays, the read may have missed it.
    if (loadState_.isLoaded() && !saves_->isPending() && !editedMeanwhile &&
        savedText_ != loadState_.text()) {
        // Reached only when the text differs from the one last adopted. An unchanged file is not
        // parsed again, so the items keep their ids and the rows stay. When the edited document is
        // kept, the saved text stays with it as the base for the coming save.
        document_ = ChecklistDocument::parse(loadState_.text());
        savedText_ = loadState_.text();
    }
    showLoadState();
    showDocument();
    emit fileRead();
}

void ChecklistView::showLoadState() {
    delete notice_;
    // The retry waits for the event loop's next turn, because a load ends by deleting this notice,
    // which must not happen while its own click is still being handled.
    notice_ = new SectionLoadNotice(
        loadState_, QString::fromStdString(file_),
        [this] { QTimer::singleShot(0, this, [this] { load(); }); }, body_->parentWidget());
    body_->insertWidget(0, notice_);
    newItem_->setEnabled(loadState_.isLoaded());
}

void ChecklistView::showDocument() {
    const auto items = document_.items();
    // The same ids in the same order mean that the rows can stay, and with them the field being
    // typed in, its focus and its cursor. A tick or a typed letter takes this way; adding or
    // moving an item changes the ids or their order and builds all rows anew. With different
    // counts the loop does not run, so no index passes the end.
    bool sameRows = items.size() == rows_.size();
    for (std::size_t i = 0; sameRows && i < items.size(); ++i)
        sameRows = rows_[i]->itemID() == items[i].id;
    if (sameRows) {
        for (std::size_t i = 0; i < items.size(); ++i)
            rows_[i]->display(items[i]);
    } else {
        rowsHolder_->hide();
        for (Row* row : rows_)
            delete row;
        rows_.clear();
        for (const auto& item : items) {
            auto* row = new Row(*this, item);
            rowsLayout_->addWidget(row);
            rows_.push_back(row);
        }
        // With no items the holder stays hidden, so that it takes no space above the field for a
        // new item.
        rowsHolder_->setVisible(!rows_.empty());
    }
    for (Row* row : rows_)
        row->setEnabled(loadState_.isLoaded());
    progress_->setText(progressText());
    progress_->setVisible(!progressText().isEmpty());
}

void ChecklistView::toggle(const UUID& id) {
    document_.toggle(id);
    showDocument();
    // A tick is complete in itself, so its save is asked for at once, as with moving, removing and
    // adding. Typing passes false, since another letter may follow.
    scheduleSave(true);
}

void ChecklistView::edit(const UUID& id, const QString& text) {
    document_.setText(lineBreaksAsSpaces(text).toStdString(), id);
    // If line breaks were replaced, display() finds the field different from the document and puts
    // the cleaned text into it.
    showDocument();
    scheduleSave(false);
}

void ChecklistView::move(const UUID& id, long offset) {
    document_.moveItem(id, offset);
    showDocument();
    scheduleSave(true);
}

void ChecklistView::remove(const UUID& id) {
    document_.removeItem(id);
    showDocument();
    scheduleSave(true);
}

void ChecklistView::commitNewItem() {
    if (!loadState_.isLoaded()) return;
    const std::string trimmed(text::trimSpaces(newItem_->text().toStdString()));
    // A blank entry is ignored, and the field is left as it is.
    if (trimmed.empty()) return;
    document_.addItem(trimmed);
    newItem_->clear();
    showDocument();
    scheduleSave(true);
}

void ChecklistView::scheduleSave(bool immediately) {
    if (!loadState_.isLoaded()) return;
    // Marks a read already under way as possibly out of date: when it comes in, adopt() sees
    // another count and keeps the edited document.
    ++edits_;
    // Owner and file are copied into the save function, so the save goes to the file the edit was
    // made in.
    saves_->schedule([this, owner = owner_, file = file_] { return save(owner, file); },
                     immediately);
}

bool ChecklistView::save(PackageRef owner, const std::string& file) {
    // Without a loaded file the document doesn't stand for what is stored, so nothing is written.
    // True reports that there is nothing left to try.
    if (!loadState_.isLoaded()) return true;
    // The base text goes along with the new one, so that a file changed elsewhere can be told from
    // the one this edit started with.
    if (!models_.texts.saveEditedText(file, owner, document_.text(), savedText_)) {
        // The old base stays: the stored file still holds it, and the next try says so.
        model_.reloadThen({});
        return false;
    }
    // Dropped so that a search doesn't answer from the text as it was before this save.
    models_.selection.setCachedSearchIndex(nullptr);
    model_.reloadThen({});
    return true;
}

}  // namespace cadrillo
