/*
 * Keeps the scroll bars, the moved content widget and the controller's viewport in step. The
 * user's scrolling goes from the bars through scrollContentsBy to reportVisible, which tells the
 * controller, and then to layoutContent, which places the layers over the visible rectangle. A
 * scroll asked for by the controller comes the other way, through scrollRequested, which sets the
 * bars. These methods can set each other off, so layoutContent refuses to run inside itself, and
 * the viewport has to be reported before the layers are placed by it.
 */
#include "app/roll/views/RollGrid.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/roll/RollController.h"
#include "app/roll/views/RollCanvas.h"
#include "app/roll/views/RollDrawing.h"
#include "app/roll/views/RollMenuItems.h"
#include "app/roll/views/RollMouseInput.h"
#include "app/roll/views/RollPlayhead.h"
#include "app/roll/views/RollToolMenu.h"

namespace cadrillo {

namespace {

// Color::mutedInk follows the neutral tone by itself.
QColor hintInk() {
    return Color::mutedInk();
}

}  // namespace

RollGrid::RollGrid(RollController& roll, std::function<void()> onFocus, QWidget* parent)
    : QAbstractScrollArea(parent), roll_(roll) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor::fromRgbF(0.085f, 0.085f, 0.085f));
    viewport()->setPalette(palette);

    // The layers are siblings under content_, and Qt stacks later children over earlier ones:
    // canvas, play line, tag, hint. The tag and the tool menu are raised again when shown, so they
    // come out on top.
    content_ = new QWidget(viewport());
    content_->setObjectName(QStringLiteral("rollGridContent"));
    canvas_ = new RollCanvas(roll_, content_);
    playhead_ = new RollPlayhead(roll_, content_);
    input_ = new RollMouseInput(roll_, *content_, std::move(onFocus));

    auto* tag = new QLabel(content_);
    QFont tagFont = Font::text(Font::caption, Font::bold);
    tagFont.setStyleHint(QFont::TypeWriter);
    tag->setFont(tagFont);
    tag->setStyleSheet(QStringLiteral(
        "QLabel { color: black; background: rgba(255,255,255,235); border-radius: 5px;"
        " padding: 3px 7px; }"));
    auto* shadow = new QGraphicsDropShadowEffect(tag);
    shadow->setColor(QColor::fromRgbF(0, 0, 0, 0.4f));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    tag->setGraphicsEffect(shadow);
    tag->setAttribute(Qt::WA_TransparentForMouseEvents);
    tag->hide();
    helpTag_ = tag;

    hint_ = new QWidget(content_);
    hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* hintLayout = new QVBoxLayout(hint_);
    hintLayout->setSpacing(6);
    hintLayout->addStretch();
    auto* symbol = new QLabel(hint_);
    symbol->setObjectName(QStringLiteral("hintSymbol"));
    symbol->setAlignment(Qt::AlignCenter);
    hintLayout->addWidget(symbol);
    auto* text = new QLabel(
        QStringLiteral("Pencil: click to add notes · Ctrl-click adds with any tool · T for tools"),
        hint_);
    text->setObjectName(QStringLiteral("hintText"));
    text->setFont(Font::text(Font::label));
    text->setAlignment(Qt::AlignCenter);
    hintLayout->addWidget(text);
    hintLayout->addStretch();

    connect(&roll_, &RollController::zoomChanged, this, &RollGrid::layoutContent);
    // layoutContent runs here even when no request is waiting, since scrollRequested then returns
    // at once and the layers still have to follow the viewport.
    connect(&roll_, &RollController::scrollChanged, this, [this] {
        scrollRequested();
        layoutContent();
    });
    connect(&roll_, &RollController::pointerChanged, this, &RollGrid::updateHelpTag);
    connect(&roll_, &RollController::gestureChanged, this, &RollGrid::updateHint);
    connect(&roll_, &RollController::toolsChanged, this, &RollGrid::updateHint);
    connect(&roll_.host(), &RollHost::notesChanged, this, &RollGrid::updateHint);
    connect(&roll_.host(), &RollHost::materialChanged, this, &RollGrid::layoutContent);
    connect(&roll_, &RollController::menusChanged, this, &RollGrid::updateToolMenu);
    connect(input_, &RollMouseInput::shortcutMenuRequested, this, &RollGrid::openShortcutMenu);
    Color::followTone(this, [this] { updateHint(); });
    layoutContent();
    updateHint();
}

RollGrid::~RollGrid() {
    // Qt tells the content the pointer left as its children go; the roll must not hear of it
    // and call back into a grid half gone.
    content_->removeEventFilter(input_);
}

void RollGrid::layoutContent() {
    // Setting a range can clamp a bar's value, which calls scrollContentsBy and through it this
    // method again. The guard turns that inner call away, but its reportVisible has already run,
    // so the viewport read further down is up to date.
    if (laying_) return;
    laying_ = true;
    const RollSize size = roll_.zoom().metrics().contentSize();
    const QSize visible = viewport()->size();
    // The content is at least as large as the view. With 2000 of content in a view 800 wide the
    // bar runs from 0 to 1200; with 500 the width is 800 and the range 0 to 0.
    const int width = static_cast<int>(std::ceil(std::max(size.width, double(visible.width()))));
    const int height = static_cast<int>(std::ceil(std::max(size.height, double(visible.height()))));
    horizontalScrollBar()->setPageStep(visible.width());
    horizontalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setRange(0, std::max(0, width - visible.width()));
    verticalScrollBar()->setPageStep(visible.height());
    verticalScrollBar()->setSingleStep(13);
    verticalScrollBar()->setRange(0, std::max(0, height - visible.height()));
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    content_->setGeometry(-offset.x(), -offset.y(), width, height);
    const RollRect v = roll_.zoom().viewport();
    const QRect shown(static_cast<int>(std::floor(v.x)), static_cast<int>(std::floor(v.y)),
                      static_cast<int>(std::ceil(v.width)), static_cast<int>(std::ceil(v.height)));
    canvas_->setGeometry(shown);
    playhead_->setGeometry(shown);
    hint_->setGeometry(shown);
    laying_ = false;
    updateHelpTag();
    updateToolMenu();
}

void RollGrid::reportVisible() {
    const RollRect visible{double(horizontalScrollBar()->value()),
                           double(verticalScrollBar()->value()), double(viewport()->width()),
                           double(viewport()->height())};
    // The old width is read before setViewport replaces it, so that plain scrolling does not call
    // widenToFit on the next lines.
    const double width = roll_.zoom().viewport().width;
    roll_.zoom().setViewport(visible);
    if (visible.width != width) roll_.zoom().widenToFit();
    // The opening scroll to the notes waits for a view wider than 100 and happens once. The flag
    // is set before the request because scrollRequested ends by calling this method again.
    if (!scrolledToStart_ && visible.width > 100) {
        scrolledToStart_ = true;
        roll_.zoom().widenToFit();
        roll_.zoom().setScrollRequest(roll_.zoom().notesScrollPoint());
    }
}

void RollGrid::scrollRequested() {
    const auto request = roll_.zoom().scrollRequest();
    if (!request) return;
    // The ranges are brought up to date first, or setValue would clamp to the old ones: if content
    // in a view 800 wide has grown from 1000 to 3000, a request for 1500 would stop at 200.
    layoutContent();
    horizontalScrollBar()->setValue(static_cast<int>(std::round(request->x)));
    verticalScrollBar()->setValue(static_cast<int>(std::round(request->y)));
    roll_.zoom().setScrollRequest(std::nullopt);
    // Bars that already stood at the requested values send no scrollContentsBy, so the viewport is
    // reported here in any case.
    reportVisible();
}

void RollGrid::scrollContentsBy(int, int) {
    reportVisible();
    layoutContent();
}

void RollGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The first layout fits the bars' ranges to the new size, the report passes on the rectangle
    // they give, and the second layout places the layers by it.
    layoutContent();
    reportVisible();
    layoutContent();
    emit frameChanged();
}

void RollGrid::updateHelpTag() {
    auto* tag = static_cast<QLabel*>(helpTag_);
    const auto& help = roll_.gesture().helpTag();
    if (!help) {
        tag->hide();
        return;
    }
    tag->setText(QString::fromStdString(help->text));
    tag->adjustSize();
    tag->move(RollDrawing::helpTagOrigin(help->at).toPoint());
    tag->show();
    tag->raise();
}

void RollGrid::updateHint() {
    const auto& preview = roll_.gesture().preview();
    const bool empty = (preview ? preview->notes : roll_.host().notes()).empty();
    // A preview stands in for the host's notes, so the hint goes by what the gesture would leave;
    // it stays hidden during an interaction even if that is nothing.
    const bool shown = empty && !roll_.gesture().interaction();
    if (auto* symbol = hint_->findChild<QLabel*>(QStringLiteral("hintSymbol"))) {
        QColor accent = PageAccent::of(this);
        accent.setAlphaF(0.8f);
        symbol->setPixmap(SymbolIcons::symbol(RollTools::facts(roll_.tool()).symbolName, 22, accent,
                                              devicePixelRatioF()));
    }
    if (auto* text = hint_->findChild<QLabel*>(QStringLiteral("hintText")))
        Color::setTextColor(text, hintInk());
    hint_->setVisible(shown);
}

void RollGrid::updateToolMenu() {
    const auto& at = roll_.menus().toolMenuAt();
    if (!at) {
        if (toolMenu_) toolMenu_->disappear();
        toolMenu_ = nullptr;
        return;
    }
    if (!toolMenu_) {
        toolMenu_ = new RollToolMenu(roll_, content_);
        toolMenu_->show();
        toolMenu_->appear();
    }
    toolMenu_->move(RollDrawing::toolMenuOrigin(*at, roll_.zoom().viewport()).toPoint());
    toolMenu_->raise();
}

}  // namespace cadrillo

namespace cadrillo {

void RollGrid::openShortcutMenu(QPoint globalPosition, bool onNote) {
    // The menu deletes itself on closing and the QPointer then turns null, so shortcutMenu_ cannot
    // dangle.
    if (shortcutMenu_) shortcutMenu_->close();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RollMenuItems::fillShortcut(*menu, roll_, onNote);
    shortcutMenu_ = menu;
    menu->popup(globalPosition);
}

}  // namespace cadrillo
