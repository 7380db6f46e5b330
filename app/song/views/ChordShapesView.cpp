/*
 * Shows one song's chord shapes as a grid of cells and turns clicks, drops and typing into calls
 * on card_, which holds the document. The card answers with signals, and the matching show methods
 * rebuild or update the widgets from its state, so the view keeps no copy of the chords to fall
 * out of step. Cells only emit signals and are remade on each document change, which is why
 * handlers carry an entry's id rather than a cell or an index. The builder sheet and the tuning
 * popover open and close the same way: a request goes to the card first and its signal moves the
 * window.
 */
#include "app/song/views/ChordShapesView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/FlowRow.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SectionLoadNotice.h"
#include "app/library/LibraryModels.h"
#include "app/songtools/views/ChordBuilderSheet.h"
#include "app/songtools/views/ChordDiagram.h"
#include "app/songtools/views/HistoryButton.h"
#include "app/songtools/views/TuningPopover.h"
#include "app/window/SectionHeader.h"

namespace cadrillo {

namespace {

constexpr double cellWidth = 76;
// As wide as the width given to a diagram, so tiles and diagrams keep the same columns in the flow
// row.
constexpr QSize placeholderSize(76, 106);

}  // namespace

// ---- ChordShapeCell ----

ChordShapeCell::ChordShapeCell(const ChordShapesDocument::Entry& entry, int stringCount, int capo,
                               QWidget* parent)
    : QAbstractButton(parent), entry_(entry) {
    setToolTip(QString::fromUtf8(helpText));
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);
    setText(QString::fromStdString(entry.name));
    // A diagram needs exactly one fret per string: a shape of six frets is drawn when stringCount
    // is 6, but under a tuning of four strings the cell becomes a tile and the stored shape stays
    // in entry_.
    if (entry.shape && static_cast<int>(entry.shape->frets.size()) == stringCount) {
        diagram_ = new ChordDiagram(QString::fromStdString(entry.name), *entry.shape, capo,
                                    caption(entry.name, capo), cellWidth, this);
        // The diagram covers the whole cell, so without this it would take the presses and moves
        // that the button needs for clicks and drags.
        diagram_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(diagram_->sizeHint());
    } else {
        setFixedSize(placeholderSize);
    }
    // The tile's colours are looked up in paintEvent, so a repaint is enough to pick up new ones.
    Color::followTone(this, [this] { update(); });
}

std::optional<QString> ChordShapeCell::caption(const std::string& name, int capo) {
    const auto shapeName = capoShapeName(name, capo);
    if (!shapeName) return std::nullopt;
    return QString::fromStdString(*shapeName + " shape");
}

// Gives two lines, or three when there is a shape: without a diagram, a stored shape can only be
// one whose fret count differs from the string count.
QStringList ChordShapeCell::placeholderLines() const {
    if (diagram_) return {};
    QStringList lines{QString::fromStdString(entry_.name), QStringLiteral("Plot it")};
    if (entry_.shape) lines << QStringLiteral("Shape doesn't fit this tuning");
    return lines;
}

QSize ChordShapeCell::sizeHint() const {
    return diagram_ ? diagram_->sizeHint() : placeholderSize;
}

void ChordShapeCell::paintEvent(QPaintEvent*) {
    // The child widget draws the diagram. Past this point placeholderLines() has at least two
    // lines, which the indexing of 0 and 1 below relies on.
    if (diagram_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::surface());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    const QRectF inner = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QStringList lines = placeholderLines();
    // The name shrinks to no less than 0.6 of its size to stay on one line.
    QFont nameFont = Font::text(Font::callout, Font::bold);
    // Tries 14, 13.5 and so on down to 8.5, as 14 * 0.6 is 8.4, against the 64 pixels left inside
    // a 76 pixel tile. A name too wide even at 8.5 keeps that size.
    for (double size = 14; size >= 14 * 0.6; size -= 0.5) {
        nameFont.setPointSizeF(size);
        if (QFontMetricsF(nameFont).horizontalAdvance(lines[0]) <= inner.width()) break;
    }
    const QFont plotFont = Font::text(Font::label);
    const QFont noteFont = Font::text(Font::footnote);
    struct Line {
        QString text;
        QFont font;
        QColor colour;
        double height;
    };
    std::vector<Line> shown{
        {lines[0], nameFont, Color::ink(), QFontMetricsF(nameFont).height()},
        {lines[1], plotFont, PageAccent::of(this), QFontMetricsF(plotFont).height()}};
    if (lines.size() > 2) {
        // The note may wrap in the narrow tile, so its height is measured against the inner width;
        // the other two count as a single line each.
        const QRectF bounds = QFontMetricsF(noteFont).boundingRect(
            inner, Qt::AlignHCenter | Qt::TextWordWrap, lines[2]);
        shown.push_back({lines[2], noteFont, Color::mutedInk(), bounds.height()});
    }
    // Counts the 8 pixel gaps between lines, none after the last, so that the block can be
    // centred. Line heights of 20 and 14 give 8 + 34 = 42; around the tile's middle at 53 the
    // first line starts at 32 and the second at 60.
    double total = 8.0 * static_cast<double>(shown.size() - 1);
    for (const Line& line : shown)
        total += line.height;
    double y = inner.center().y() - total / 2;
    for (const Line& line : shown) {
        painter.setFont(line.font);
        painter.setPen(line.colour);
        painter.drawText(QRectF(inner.left(), y, inner.width(), line.height),
                         Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, line.text);
        y += line.height + 8;
    }
}

void ChordShapeCell::mousePressEvent(QMouseEvent* event) {
    // Kept so that mouseMoveEvent can tell a drag from a click with a slight wobble.
    pressedAt_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void ChordShapeCell::mouseMoveEvent(QMouseEvent* event) {
    // Stays an ordinary button move until the left button has travelled the platform's drag
    // distance, counted as across plus down: 6 right and 4 down make 10.
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - pressedAt_).manhattanLength() <
            QApplication::startDragDistance()) {
        QAbstractButton::mouseMoveEvent(event);
        return;
    }
    // The drag takes over the mouse and the button won't see the release, so it is raised here;
    // otherwise it would stay pressed. This emits no click.
    setDown(false);
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    // The entry's id is the whole payload; the target cell passes it on through dropped() as the
    // chord to move.
    data->setText(QString::fromStdString(entry_.id.text()));
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // Returns only when the drag has ended, so a drop on another cell is handled while this call
    // is still running and this cell must outlive it.
    drag->exec(Qt::MoveAction);
}

void ChordShapeCell::contextMenuEvent(QContextMenuEvent* event) {
    emit contextMenuAsked(event->globalPos());
}

void ChordShapeCell::dragEnterEvent(QDragEnterEvent* event) {
    // Takes a drag with text from anywhere, so what dropped() carries need not be an entry's id.
    if (event->mimeData()->hasText()) event->acceptProposedAction();
}

void ChordShapeCell::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    emit dropped(event->mimeData()->text());
}

// ---- ChordShapesView ----

ChordShapesView::ChordShapesView(LibraryModels& models, TakesModel* takes, PackageRef owner,
                                 std::string file, QWidget* accessory, QWidget* parent)
    : QWidget(parent),
      models_(models),
      card_(models, owner, std::move(file)),
      guessing_(card_, models, takes),
      body_(nullptr),
      history_(nullptr),
      guessButton_(new QToolButton),
      tuningButton_(new QToolButton),
      grid_(new QWidget),
      gridLayout_(new FlowRow(12)),
      entryRow_(new QWidget),
      nameField_(new QLineEdit),
      builderButton_(new QPushButton(QStringLiteral("Open Chord Builder"))) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* trailing = new QWidget;
    auto* trailingLayout = new QHBoxLayout(trailing);
    trailingLayout->setContentsMargins(0, 0, 0, 0);
    trailingLayout->setSpacing(8);
    // The initialisers moved file into card_, so the name is read back from there.
    history_ = new HistoryButton(models_.model, models_.texts, owner, card_.file(),
                                 QStringLiteral("Chord Shapes"), trailing);
    trailingLayout->addWidget(history_);
    guessButton_->setAutoRaise(true);
    guessButton_->setText(QStringLiteral("✨"));
    guessButton_->setToolTip(QString::fromUtf8(guessHelp));
    guessButton_->setAccessibleName(QStringLiteral("Guess chord shapes"));
    trailingLayout->addWidget(guessButton_);
    tuningButton_->setAutoRaise(true);
    QFont tuningFont = tuningButton_->font();
    tuningFont.setPointSizeF(12);
    tuningButton_->setFont(tuningFont);
    tuningButton_->setToolTip(QStringLiteral("Tuning and capo for this song's chord shapes"));
    trailingLayout->addWidget(tuningButton_);
    if (accessory) trailingLayout->addWidget(accessory);
    layout->addWidget(new SectionHeader(QStringLiteral("Chord Shapes"), trailing, this));

    auto* content = new QWidget;
    // Holds the grid and the entry row; showLoadState puts the notice above them at index 0.
    body_ = new QVBoxLayout(content);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(12);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    grid_->setLayout(gridLayout_);
    body_->addWidget(grid_);

    auto* row = new QHBoxLayout(entryRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto* plus = new QLabel(QStringLiteral("+"));
    Color::followTone(plus, [plus] { Color::setTextColor(plus, Color::mutedInk()); });
    nameField_->setPlaceholderText(QStringLiteral("Type a chord name, like Em7"));
    nameField_->setFont(Font::text(Font::heading));
    nameField_->setFrame(false);
    Color::clearGround(nameField_);
    // In a dialog an auto-default button is also pressed by Return in a line edit, which would
    // open the builder while the typed chord is being added.
    builderButton_->setDefault(false);
    builderButton_->setAutoDefault(false);
    row->addWidget(plus);
    row->addWidget(nameField_, 1);
    row->addWidget(builderButton_);
    body_->addWidget(entryRow_);
    layout->addWidget(content);
    layout->addStretch(1);

    // A name the card turns down stays in the field, where it can be corrected.
    connect(nameField_, &QLineEdit::returnPressed, this, [this] {
        if (card_.addTypedChord(nameField_->text().toStdString())) nameField_->clear();
    });
    // The field keeps its text here; showBuilder clears it once the builder's result has been
    // applied.
    connect(builderButton_, &QPushButton::clicked, this,
            [this] { card_.openBuilderForTypedName(nameField_->text().toStdString()); });
    connect(tuningButton_, &QToolButton::clicked, this, [this] { card_.setShowingTuning(true); });
    connect(guessButton_, &QToolButton::clicked, this, [this] { guessing_.guessShapes(); });
    connect(&guessing_, &ChordShapeGuessing::guessingChanged, this, &ChordShapesView::showGuessing);
    connect(&guessing_, &ChordShapeGuessing::openStringsChanged, this,
            &ChordShapesView::showOpenStrings);
    connect(&card_, &ChordShapesCard::documentChanged, this, &ChordShapesView::showDocument);
    connect(&card_, &ChordShapesCard::loadStateChanged, this, &ChordShapesView::showLoadState);
    connect(&card_, &ChordShapesCard::builderRequestChanged, this, &ChordShapesView::showBuilder);
    connect(&card_, &ChordShapesCard::showingTuningChanged, this, &ChordShapesView::showTuning);
    // The signals report later changes only, so the state at the start is shown by hand.
    showLoadState();
    showDocument();
    showTuning();
}

ChordShapesView::~ChordShapesView() {
    // Both hold callbacks into card_, so they go while it still exists; left to the base class,
    // the sheet would outlive it. The popover is made without a parent, so nothing else would
    // delete it.
    delete sheet_;
    delete popover_;
}

void ChordShapesView::showLoadState() {
    delete notice_;
    // The notice's callback waits for the next turn of the event loop, because a load state change
    // during load() comes back here and deletes the notice while its own callback is still
    // running.
    notice_ = new SectionLoadNotice(
        card_.loadState(), QString::fromStdString(card_.file()),
        [this] { QTimer::singleShot(0, this, [this] { card_.load(); }); }, body_->parentWidget());
    body_->insertWidget(0, notice_);
    const bool loaded = card_.isLoaded();
    grid_->setEnabled(loaded);
    entryRow_->setEnabled(loaded);
    tuningButton_->setEnabled(loaded);
    // Needs both conditions, as in showGuessing: a guess that ends on a card not loaded must not
    // enable the button, nor a load that ends during a guess. Keep the two in step.
    guessButton_->setEnabled(loaded && !guessing_.guessing());
}

void ChordShapesView::showGuessing() {
    guessButton_->setText(guessing_.guessing() ? QStringLiteral("…") : QStringLiteral("✨"));
    guessButton_->setEnabled(card_.isLoaded() && !guessing_.guessing());
}

void ChordShapesView::showOpenStrings() {
    if (guessing_.openStrings().empty()) {
        if (alert_) {
            // Cut off first, so that taking the box down isn't counted as an answer. It is deleted
            // later because this can run from inside the box's own finished signal.
            alert_->disconnect(this);
            alert_->deleteLater();
            alert_ = nullptr;
        }
        return;
    }
    // A box already open is kept and only gets the new list of strings as its text.
    if (!alert_) {
        alert_ = new QMessageBox(this);
        alert_->setWindowTitle(QStringLiteral("Add open strings?"));
        alert_->setText(QStringLiteral("Add open strings?"));
        QPushButton* add =
            alert_->addButton(QStringLiteral("Add Open Strings"), QMessageBox::AcceptRole);
        alert_->addButton(QStringLiteral("Leave Them"), QMessageBox::RejectRole);
        // Anything but the add button, Escape included, counts as leaving the strings alone.
        connect(alert_, &QMessageBox::finished, this, [this, add] {
            if (alert_ && alert_->clickedButton() == add)
                guessing_.addOpenStrings();
            else
                guessing_.leaveOpenStrings();
        });
    }
    alert_->setInformativeText(ChordShapeGuessing::openStringsMessage(guessing_.openStrings()));
    alert_->open();
}

void ChordShapesView::showDocument() {
    const ChordShapesDocument& document = card_.document();
    tuningButton_->setText(QString::fromStdString(tuningAndCapoCaption(document, true)));
    // Deleted at once, not later, so a document change must not start inside a cell's own event;
    // the drop handler below defers its call for that reason.
    for (ChordShapeCell* cell : cells_)
        delete cell;
    cells_.clear();
    const int strings = static_cast<int>(document.tuning.notes.size());
    for (const auto& entry : document.entries()) {
        auto* cell = new ChordShapeCell(entry, strings, document.capo, grid_);
        const UUID id = entry.id;
        connect(cell, &QAbstractButton::clicked, this, [this, id] { card_.editEntry(id); });
        connect(cell, &ChordShapeCell::contextMenuAsked, this, [this, id](const QPoint& at) {
            // The menu belongs to the view rather than the cell, so it survives a rebuild of the
            // grid while open, and it deletes itself on closing.
            QMenu* menu = makeCellMenu(id);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(at);
        });
        connect(cell, &ChordShapeCell::dropped, this, [this, id](const QString& text) {
            // The drag still holds the source cell; the grid is remade afterwards.
            QTimer::singleShot(0, this, [this, id, text] { card_.dropOnCell(text, id); });
        });
        gridLayout_->addWidget(cell);
        cells_.push_back(cell);
    }
    // An empty grid would still take up the body's spacing above the entry row.
    grid_->setVisible(!cells_.empty());
}

// The caller shows the menu and sees to its deletion; otherwise it lives as long as the view. Its
// actions hold the id, so they still reach the same chord if the order changes while it is open.
QMenu* ChordShapesView::makeCellMenu(const UUID& id) {
    const auto entries = card_.document().entries();
    std::size_t index = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == id) {
            index = i;
            break;
        }
    auto* menu = new QMenu(this);
    menu->addAction(QStringLiteral("Edit in Chord Builder"), this,
                    [this, id] { card_.editEntry(id); });
    // The ends of the list switch off one move each: of three chords, index 0 can't go left, and
    // index 2 can't go right since 2 + 1 equals the size.
    menu->addAction(QStringLiteral("Move Left"), this, [this, id] { card_.moveLeft(id); })
        ->setEnabled(index != 0);
    menu->addAction(QStringLiteral("Move Right"), this, [this, id] { card_.moveRight(id); })
        ->setEnabled(index + 1 != entries.size());
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete Chord"), this, [this, id] { card_.deleteChord(id); });
    return menu;
}

void ChordShapesView::showBuilder() {
    const auto& request = card_.builderRequest();
    // An old sheet is disconnected before it goes, or its finished signal could dismiss the
    // request that has just come in. As this may run from the sheet's own callback, deletion
    // waits.
    if (sheet_) {
        sheet_->disconnect(this);
        sheet_->deleteLater();
        sheet_ = nullptr;
    }
    if (!request) return;
    const ChordShapesDocument& document = card_.document();
    const ChordBuilder builder(
        document.tuning, document.capo,
        request->shape ? std::optional(request->shape->frets) : std::nullopt);
    // The callback keeps its own copy of the request, since the card's may be replaced or cleared
    // before the result arrives.
    sheet_ = new ChordBuilderSheet(
        [this, request = *request](const std::string& name,
                                   const std::optional<ChordShape>& shape) {
            if (card_.applyBuilderResult(request, name, shape)) nameField_->clear();
        },
        builder, request->name, request->name.empty(), this);
    connect(sheet_, &QDialog::finished, this, [this] { card_.dismissBuilder(); });
    sheet_->open();
}

bool ChordShapesView::eventFilter(QObject* watched, QEvent* event) {
    // A popup closes itself on a click outside, and its hide event is how the card learns of it.
    // Without this the card would still count the popover as showing.
    if (watched == popover_ && event->type() == QEvent::Hide) card_.setShowingTuning(false);
    return QWidget::eventFilter(watched, event);
}

void ChordShapesView::showTuning() {
    if (!card_.showingTuning()) {
        // Hidden, not deleted, so the same popover serves the next opening.
        if (popover_) popover_->hide();
        return;
    }
    if (!popover_) {
        const ChordShapesDocument& document = card_.document();
        popover_ = new TuningPopover(
            models_.model.defaults(), document.tuning, document.capo,
            [this](const Tuning& tuning) { card_.changeTuning(tuning); },
            [this](int capo) { card_.changeCapo(capo); });
        popover_->setWindowFlags(Qt::Popup);
        // Closing must not delete it, as popover_ would be left dangling.
        popover_->setAttribute(Qt::WA_DeleteOnClose, false);
        popover_->installEventFilter(this);
        // Runs while hidden too, so a tuning or capo changed elsewhere is right at the next
        // opening. With the popover as context, the connection ends when it does.
        connect(&card_, &ChordShapesCard::documentChanged, popover_, [this] {
            popover_->setTuning(card_.document().tuning);
            popover_->setCapo(card_.document().capo);
        });
    }
    popover_->adjustSize();
    // Puts the popover's top left corner at the button's top right: a button 60 wide at (200, 100)
    // on screen gives (260, 100).
    popover_->move(tuningButton_->mapToGlobal(QPoint(tuningButton_->width(), 0)));
    popover_->show();
}

}  // namespace cadrillo
