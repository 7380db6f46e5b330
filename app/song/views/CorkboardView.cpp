/*
 * Builds one Card per framed section on a board widget and keeps the geometry in step with the
 * song's stored frames, the drag under way and the shared zoom. Frames stay in unscaled board
 * units: the zoom is multiplied in when widgets are sized, placed or painted, and divided out when
 * pointer movement comes back. A DragArea reports movement to dragChanged and dragEnded, which set
 * or clear live_ and have placeCards lay the cards out again. Zoom changes are written to the user
 * defaults first; followZoom then reads them back on each registered board.
 */
#include "app/song/views/CorkboardView.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "app/base/ThemeTone.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/library/AppModel.h"
#include "app/library/CorkboardEdits.h"
#include "app/song/views/TextSectionView.h"
#include "app/window/SectionCollapse.h"
#include "core/model/CorkboardLayout.h"
#include "core/model/SongCorkboard.h"
#include "core/model/UserDefaults.h"

namespace cadrillo {

namespace {

// Lets the static stepZoom and a pinch on one view reach the other views. The constructor adds a
// view and the destructor erases it, so the pointers stay valid. There is no lock: use it from the
// GUI thread.
std::vector<CorkboardView*>& boardsOnScreen() {
    static std::vector<CorkboardView*> boards;
    return boards;
}

// The "{}" format writes the shortest text that reads back as the same double, with a point
// whatever the locale, which is what from_chars in storedZoom expects.
void storeZoom(UserDefaults& defaults, double zoom) {
    defaults.setData(CorkboardView::zoomKey, fmt::format("{}", zoom));
}

QRectF scaled(double x, double y, double width, double height, double zoom) {
    return {x * zoom, y * zoom, width * zoom, height * zoom};
}

// Rounds outwards to whole pixels, so no part of a fractional frame is cut: x 10.5 with width 20
// becomes x 10 with width 21.
QRect pixels(const QRectF& rect) {
    return rect.toAlignedRect();
}

}  // namespace

// Does not clamp: a stored "3" comes back as 3. Callers that show the value must bring it into
// range themselves, as the constructor and followZoom do.
double CorkboardView::storedZoom(const UserDefaults& defaults) {
    const auto text = defaults.data(zoomKey);
    if (!text) return 1;
    double value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text has to be a number, so "1.2x" falls back to 1. The finite check is needed
    // because from_chars also accepts "inf" and "nan".
    if (error != std::errc() || end != text->data() + text->size() || !std::isfinite(value))
        return 1;
    return value;
}

void CorkboardView::stepZoom(UserDefaults& defaults, double step) {
    if (step == 0) {
        defaults.setData(zoomKey, "1");
    } else {
        // Rounding keeps repeated steps from gathering floating-point error and brings a pinched
        // zoom back to tenths: 1.234 plus 0.1 is 1.334, stored as 1.3. At the lower end 0.5 minus
        // 0.1 gives 0.4, stored as 0.5.
        const double sum = storedZoom(defaults) + step;
        storeZoom(defaults, sum <= smallestZoom ? smallestZoom
                                                : std::round(std::min(sum, largestZoom) * 10) / 10);
    }
    // Has to come after the write, since each board takes its zoom from the defaults and not from
    // an argument.
    for (CorkboardView* board : boardsOnScreen())
        board->followZoom();
}

// ---- The parts of the board ----

// Where a drag takes hold of a card: its grip bar or one of its resize handles.
class CorkboardView::DragArea : public QWidget {
  public:
    DragArea(CorkboardView& view, std::string id, CardHandle handle, QWidget* parent)
        : QWidget(parent), view_(view), id_(std::move(id)), handle_(handle) {
        switch (handle_) {
            case CardHandle::move:
                setCursor(Qt::OpenHandCursor);
                setToolTip(QStringLiteral("Drag to move"));
                setAccessibleName(QStringLiteral("Move ") +
                                  QString::fromStdString(view.song_.meta.sectionTitle(id_)));
                break;
            case CardHandle::leading:
            case CardHandle::trailing:
                setCursor(Qt::SizeHorCursor);
                break;
            case CardHandle::bottom:
                setCursor(Qt::SizeVerCursor);
                break;
            case CardHandle::bottomLeading:
                setCursor(Qt::SizeBDiagCursor);
                break;
            case CardHandle::bottomTrailing:
                setCursor(Qt::SizeFDiagCursor);
                break;
        }
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressed_ = true;
        dragging_ = false;
        // Kept in global coordinates because the area moves along with its card during the drag;
        // local positions would shift under the pointer.
        pressAt_ = event->globalPosition();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!pressed_) return;
        const QPointF translation = event->globalPosition() - pressAt_;
        // Jitter below this distance in pixels is not a drag: a slip of (1, 1) is about 1.41 long,
        // too short for the grip but enough for a resize handle. Once a drag has begun the limit
        // no longer applies, so a card can be brought back to exactly where it started.
        const double minimum = handle_ == CardHandle::move ? 2 : 1;
        if (!dragging_ && std::hypot(translation.x(), translation.y()) < minimum) return;
        dragging_ = true;
        view_.dragChanged(id_, handle_, translation);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (!pressed_) return;
        pressed_ = false;
        // A plain click never reached dragChanged, so there is nothing to end or save.
        if (!dragging_) return;
        dragging_ = false;
        // The view may replace this area while it saves: nothing of it is used after.
        view_.dragEnded(id_, handle_, event->globalPosition() - pressAt_);
    }
    void paintEvent(QPaintEvent*) override {
        // Only the grip draws something; the resize handles are invisible strips known by their
        // cursor.
        if (handle_ != CardHandle::move) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor grey = ThemeTone::shared().neutral() ? QColor(99, 99, 102) : QColor(92, 113, 91);
        grey.setAlphaF(0.7);
        const double zoom = view_.zoom();
        // A bar of 28 by 3 units in the middle of the grip. At zoom 1 on a grip 200 wide and 16
        // high it spans x 86 to 114 and y 6.5 to 9.5.
        const QRectF capsule(width() / 2.0 - 14 * zoom, height() / 2.0 - 1.5 * zoom, 28 * zoom,
                             3 * zoom);
        painter.setPen(Qt::NoPen);
        painter.setBrush(grey);
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }

  private:
    CorkboardView& view_;
    std::string id_;
    CardHandle handle_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressAt_;
};

// One card: its grip bar over its content, on a rounded surface.
class CorkboardView::Card : public QWidget {
  public:
    Card(CorkboardView& view, const std::string& id, QWidget* content, bool scrollsItself,
         QWidget* board)
        : QWidget(board),
          view_(view),
          id_(id),
          grip_(new DragArea(view, id, CardHandle::move, this)),
          body_(new QVBoxLayout),
          content_(content) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(grip_);
        layout->addLayout(body_, 1);
        if (content) {
            if (auto* text = qobject_cast<TextSectionView*>(content)) text->setFillsCard(true);
            if (scrollsItself) {
                content->setParent(this);
                body_->addWidget(content, 1);
            } else {
                // Content that doesn't scroll by itself gets a scroll area that gives it the
                // card's width and scrolls only vertically.
                auto* scroll = new QScrollArea(this);
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                scroll->setStyleSheet(
                    QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: "
                                   "transparent; }"));
                scroll->setWidget(content);
                // Has to follow setWidget, which turns the content's background filling on;
                // otherwise it would cover the card's painted surface.
                content->setAutoFillBackground(false);
                scroll->viewport()->setAutoFillBackground(false);
                body_->addWidget(scroll, 1);
            }
        }
        // The handles are children of the board, not of the card, because they reach past the
        // card's edges and a child widget is clipped to its parent.
        for (CardHandle handle : {CardHandle::leading, CardHandle::trailing, CardHandle::bottom,
                                  CardHandle::bottomLeading, CardHandle::bottomTrailing})
            handles_[handle] = new DragArea(view, id, handle, board);
        applyZoom(view.zoom());
    }
    // Qt deletes the grip and the content as children, but the handles belong to the board and
    // would stay behind. The view deletes its cards before the board goes, so the handles still
    // exist here.
    ~Card() override {
        for (auto& [handle, area] : handles_)
            delete area;
    }

    DragArea* grip() const { return grip_; }
    // Null for CardHandle::move, which is not in the map: that one is the grip.
    DragArea* handle(CardHandle handle) const {
        const auto found = handles_.find(handle);
        return found == handles_.end() ? nullptr : found->second;
    }

    // Scales the inner measures only; place sets the outer geometry. At zoom 1.5 the grip is 24
    // pixels high, the side margins 21 and the bottom margin 18. The content itself is not scaled.
    void applyZoom(double zoom) {
        grip_->setFixedHeight(static_cast<int>(std::round(gripHeight * zoom)));
        body_->setContentsMargins(static_cast<int>(std::round(14 * zoom)), 0,
                                  static_cast<int>(std::round(14 * zoom)),
                                  static_cast<int>(std::round(12 * zoom)));
    }

    // The grip bar and what the content shows folded (its header).
    double collapsedHeight(double zoom) const {
        // The size hint is in pixels while the result is in board units, so it is divided by the
        // zoom that place multiplies in again. A 40 pixel header at zoom 0.5 gives 16 + 12 + 80 =
        // 108 units, shown as 54 pixels: grip 8, margin 6, header 40.
        const int content = content_ ? content_->sizeHint().height() : 0;
        return gripHeight + 12 + content / zoom;
    }

    // Takes the frame by value, so the folded height set below never reaches the caller's frame.
    void place(CardFrame frame, double zoom, bool collapsed) {
        // A folded card keeps its stored height for when it opens again.
        if (collapsed) frame.height = collapsedHeight(zoom);
        // A folded card can still be moved by its grip but not resized, as its height comes from
        // its content.
        for (auto& [handle, area] : handles_)
            area->setVisible(!collapsed);
        setGeometry(pixels(scaled(frame.x, frame.y, frame.width, frame.height, zoom)));
        const double x = frame.x, y = frame.y, w = frame.width, h = frame.height;
        // The handles lie in board coordinates across the card's edges: a side strip is 8 units
        // wide with 6 outside and 2 inside, and a corner square of 16 has 6 outside and 10 inside.
        handles_[CardHandle::leading]->setGeometry(pixels(scaled(x - 6, y, 8, h, zoom)));
        handles_[CardHandle::trailing]->setGeometry(pixels(scaled(x + w - 2, y, 8, h, zoom)));
        handles_[CardHandle::bottom]->setGeometry(pixels(scaled(x, y + h - 2, w, 8, zoom)));
        handles_[CardHandle::bottomLeading]->setGeometry(
            pixels(scaled(x - 6, y + h - 10, 16, 16, zoom)));
        handles_[CardHandle::bottomTrailing]->setGeometry(
            pixels(scaled(x + w - 10, y + h - 10, 16, 16, zoom)));
    }

    // The order matters: the card goes first so that its own handles end up above it, and the
    // corners go last so that they win over the edge strips they overlap.
    void raiseAll() {
        raise();
        for (CardHandle handle : {CardHandle::leading, CardHandle::trailing, CardHandle::bottom,
                                  CardHandle::bottomLeading, CardHandle::bottomTrailing})
            handles_[handle]->raise();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double zoom = view_.zoom();
        const double radius = 12 * zoom;
        // Half a pixel inwards on each side keeps the 1 pixel stroke wholly within the widget
        // instead of cutting off its outer half.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Color::surface());
        painter.drawRoundedRect(outline, radius, radius);
        QColor stroke = Color::cardStroke();
        if (view_.isLive(id_)) {
            stroke = PageAccent::of(this);
            stroke.setAlphaF(0.7);
        }
        painter.setPen(QPen(stroke, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, radius, radius);
    }

  private:
    CorkboardView& view_;
    std::string id_;
    DragArea* grip_;
    QVBoxLayout* body_;
    QWidget* content_;
    std::map<CardHandle, DragArea*> handles_;
};

// The board: as large as the frames need, scaled by the zoom; paints the cards' shadows.
class CorkboardView::Board : public QWidget {
  public:
    explicit Board(CorkboardView& view, QWidget* parent) : QWidget(parent), view_(view) {}

  protected:
    // Shadows are painted here because a card can't paint outside its own rectangle. As the cards
    // are children of the board, each shadow lies beneath all cards, whatever their stacking.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double zoom = view_.zoom();
        for (const auto& [id, card] : view_.cards_) {
            const bool live = view_.isLive(id);
            const double radius = (live ? 14 : 6) * zoom;
            const double opacity = live ? 0.5 : 0.25;
            const QRectF shape = QRectF(card->geometry()).translated(0, 3 * zoom);
            // A soft shadow: rings fading outwards.
            const int rings = 6;
            // The rings overlap, so the alpha adds up towards the card: six layers close to it,
            // one at the outer rim. Each layer has alpha 21 for a dragged card (255 * 0.5 / 6) and
            // 10 for one at rest.
            for (int ring = rings; ring >= 1; --ring) {
                const double grow = radius * ring / rings;
                painter.setBrush(QColor(0, 0, 0, static_cast<int>(255 * opacity / rings)));
                painter.drawRoundedRect(shape.adjusted(-grow, -grow, grow, grow), 12 * zoom + grow,
                                        12 * zoom + grow);
            }
        }
    }

  private:
    CorkboardView& view_;
};

// ---- The view ----

CorkboardView::CorkboardView(AppModel& model, CorkboardEdits& corkboard, const SongNode& song,
                             std::function<bool(const std::string&)> scrollsItself, QWidget* header,
                             CardMaker card, QWidget* parent)
    : QScrollArea(parent),
      corkboard_(corkboard),
      model_(model),
      song_(song),
      scrollsItself_(std::move(scrollsItself)),
      makeCard_(std::move(card)),
      content_(new QWidget),
      header_(header),
      board_(new Board(*this, content_)) {
    boardsOnScreen().push_back(this);
    // The stored value may be any finite number, so it is clamped before use.
    zoom_ = std::clamp(storedZoom(model_.defaults()), smallestZoom, largestZoom);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(18);
    // Makes content_ follow its layout's size. When placeCards changes the board's fixed size, the
    // scroll range changes with it; setWidgetResizable(false) above leaves the size to this
    // layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (header) layout->addWidget(header, 0, Qt::AlignLeft);
    layout->addWidget(board_, 0, Qt::AlignLeft | Qt::AlignTop);
    setWidget(content_);
    // Repeated because setWidget turns the filling on again.
    content_->setAutoFillBackground(false);
    viewport()->grabGesture(Qt::PinchGesture);
    // A folded card has another height, so a change of folding needs a new layout.
    connect(&SectionCollapse::shared(), &SectionCollapse::collapsedChanged, this,
            &CorkboardView::placeCards);
    // Comes last: the cards read zoom_ and become children of board_.
    rebuildCards();
}

CorkboardView::~CorkboardView() {
    // Unregistering first keeps zoom changes away from a view that is being taken down.
    std::erase(boardsOnScreen(), this);
    // The cards' contents flush their edits while the board still stands.
    for (auto& [id, card] : cards_)
        delete card;
    cards_.clear();
}

// A drag survives the new song as long as its section is still in the order; live_ keeps the frame
// the drag began with. Cards that remain are kept, not made again.
void CorkboardView::setSong(const SongNode& song) {
    song_ = song;
    if (live_ &&
        std::ranges::find(song_.meta.sectionOrder, live_->id) == song_.meta.sectionOrder.end())
        live_.reset();
    rebuildCards();
}

void CorkboardView::followZoom() {
    const double zoom = std::clamp(storedZoom(model_.defaults()), smallestZoom, largestZoom);
    // The view that caused the change is told as well, so this also spares a layout when the
    // clamped zoom stays the same, for instance when pinching on at the limit.
    if (zoom == zoom_) return;
    zoom_ = zoom;
    for (auto& [id, card] : cards_)
        card->applyZoom(zoom_);
    placeCards();
}

// The magnification is the total since the pinch began, so it is applied to the zoom held from the
// first call and not to the current one. From 1.0, calls with 1.1 and then 1.2 end at 1.2; using
// the current zoom would give 1.32. The finishing call only forgets the base, and its
// magnification is not applied.
void CorkboardView::pinch(double magnification, bool finished) {
    if (finished) {
        pinchStart_.reset();
        return;
    }
    const double base = pinchStart_.value_or(zoom_);
    pinchStart_ = base;
    const double zoom = std::clamp(base * magnification, smallestZoom, largestZoom);
    storeZoom(model_.defaults(), zoom);
    for (CorkboardView* board : boardsOnScreen())
        board->followZoom();
}

std::optional<CardFrame> CorkboardView::storedFrame(const std::string& sectionID) const {
    const CardFrames frames = SongCorkboard::corkboardFrames(song_.meta);
    const auto found = frames.find(sectionID);
    if (found == frames.end()) return std::nullopt;
    return found->second;
}

std::optional<CardFrame> CorkboardView::shownFrame(const std::string& sectionID) const {
    if (live_ && live_->id == sectionID) return live_->frame;
    return storedFrame(sectionID);
}

QString CorkboardView::collapseKey(const std::string& sectionID) const {
    return QString::fromStdString("board." + song_.meta.id.text() + "." + sectionID);
}

QWidget* CorkboardView::board() const {
    return board_;
}

QWidget* CorkboardView::card(const std::string& sectionID) const {
    const auto found = cards_.find(sectionID);
    return found == cards_.end() ? nullptr : found->second;
}

QWidget* CorkboardView::grip(const std::string& sectionID) const {
    const auto found = cards_.find(sectionID);
    return found == cards_.end() ? nullptr : found->second->grip();
}

QWidget* CorkboardView::handle(const std::string& sectionID, CardHandle handle) const {
    const auto found = cards_.find(sectionID);
    return found == cards_.end() ? nullptr : found->second->handle(handle);
}

// Brings cards_ in line with the song's frames: cards whose section has lost its frame are
// deleted, existing ones are left untouched, and missing ones are created. makeCard_ therefore
// runs once in a card's life, and a kept card's content is not refreshed here.
void CorkboardView::rebuildCards() {
    const CardFrames frames = SongCorkboard::corkboardFrames(song_.meta);
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (!frames.contains(it->first)) {
            delete it->second;
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (const std::string& id : song_.meta.sectionOrder) {
        if (cards_.contains(id) || !frames.contains(id)) continue;
        auto* card = new Card(*this, id, makeCard_ ? makeCard_(id) : nullptr,
                              scrollsItself_ && scrollsItself_(id), board_);
        cards_.emplace(id, card);
        // A child added to a parent that is already visible stays hidden until it is shown.
        card->show();
    }
    placeCards();
}

// The one place that sets positions, stacking and board size. Run it after any change to song_,
// live_, zoom_ or the folding.
void CorkboardView::placeCards() {
    const CardFrames frames = SongCorkboard::corkboardFrames(song_.meta);
    // Measured from the stored frames, not the live one, so the board keeps its size while a card
    // is being dragged.
    const auto extent = CorkboardLayout::canvasSize(frames);
    board_->setFixedSize(static_cast<int>(std::ceil(extent.width * zoom_)),
                         static_cast<int>(std::ceil(extent.height * zoom_)));
    // Later sections lie above earlier ones; the card being dragged above them all.
    for (const std::string& id : song_.meta.sectionOrder) {
        const auto found = cards_.find(id);
        if (found == cards_.end()) continue;
        if (const auto frame = shownFrame(id))
            found->second->place(*frame, zoom_,
                                 SectionCollapse::shared().isCollapsed(collapseKey(id)));
        found->second->raiseAll();
    }
    if (live_)
        if (const auto found = cards_.find(live_->id); found != cards_.end())
            found->second->raiseAll();
    // The shadows belong to the board, so moved cards need it repainted; the cards repaint because
    // their stroke depends on live_.
    board_->update();
    for (auto& [id, card] : cards_)
        card->update();
}

// Works from the frame at the start of the drag and the total translation, so no rounding or
// limiting builds up from one movement to the next. Pixels become board units here: 30 pixels at
// zoom 1.5 move a card by 20 units.
CardFrame CorkboardView::draggedFrame(const std::string& sectionID, CardHandle handle,
                                      QPointF translation) const {
    const CardFrame start = live_ && live_->id == sectionID
                                ? live_->start
                                : storedFrame(sectionID).value_or(CardFrame{});
    return start.dragged(handle, translation.x() / zoom_, translation.y() / zoom_).sanitized();
}

void CorkboardView::dragChanged(const std::string& sectionID, CardHandle handle,
                                QPointF translation) {
    const auto stored = storedFrame(sectionID);
    if (!stored) return;
    // The first movement takes the stored frame as the start; later ones keep it, even if setSong
    // changes the stored frame in between.
    const CardFrame start = live_ && live_->id == sectionID ? live_->start : *stored;
    const CardFrame frame = draggedFrame(sectionID, handle, translation);
    live_ = Live{sectionID, start, frame};
    placeCards();
}

void CorkboardView::dragEnded(const std::string& sectionID, CardHandle handle,
                              QPointF translation) {
    // live_ has to be still set while draggedFrame runs, since the start frame comes from it; that
    // is why it is cleared last. sectionID may refer to the id inside a DragArea that the save
    // deletes, so it is not read after the save.
    const auto stored = storedFrame(sectionID);
    if (stored) {
        const CardFrame frame = draggedFrame(sectionID, handle, translation);
        // A card dropped where it began causes no write.
        if (!(frame == *stored))
            corkboard_.setCardFrame(sectionID, song_.meta.id, frame.x, frame.y, frame.width,
                                    frame.height);
    }
    dragCancelled();
}

void CorkboardView::dragCancelled() {
    live_.reset();
    placeCards();
}

bool CorkboardView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        // Null when the event carries other gestures only; it then goes on to the scroll area.
        if (auto* gesture = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            const bool finished =
                gesture->state() == Qt::GestureFinished || gesture->state() == Qt::GestureCanceled;
            pinch(gesture->totalScaleFactor(), finished);
            gestures->accept(gesture);
            return true;
        }
    }
    return QScrollArea::viewportEvent(event);
}

// The 64 is the layout's left and right margin of 32 each. A viewport 1000 wide gives a header of
// 936, and one of 1300 gives the limit of 1100. Below 64 the width stays at 0 instead of turning
// negative.
void CorkboardView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The header spans the window (within its own limit), unscaled, above the board.
    if (header_)
        header_->setFixedWidth(std::max(0, std::min(headerWidthLimit, viewport()->width() - 64)));
}

void CorkboardView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Each event is one step, however large its delta. With Ctrl held the event is accepted
        // even when the vertical delta is 0, so the board doesn't scroll meanwhile.
        const int delta = event->angleDelta().y();
        if (delta != 0) stepZoom(model_.defaults(), delta > 0 ? 0.1 : -0.1);
        event->accept();
        return;
    }
    QScrollArea::wheelEvent(event);
}

}  // namespace cadrillo
