/*
 * Paints the piano keys and turns mouse and key events into callbacks. Painting and hit testing
 * both ask layout(), so what is drawn and what is hit share one geometry. The mouse handlers go
 * through pointerAt and letGo, which alone change held_ and call onDown and onUp. The computer's
 * keys take another path: event() claims Tab and the playing keys ahead of Qt's own handling, and
 * the key handlers then offer them to onTypingKey.
 */
#include "app/parts/views/KeyboardView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/kit/BundledFonts.h"
#include "app/kit/PageAccent.h"
#include "core/editing/MusicalTyping.h"

namespace cadrillo {

namespace {

// The keys the typing keyboard plays or uses: they win over shortcuts of the same key.
bool takesKey(const QKeyEvent& key) {
    // Shift is not in this mask, so a shifted letter still counts.
    const auto others = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if ((key.modifiers() & others) || key.text().isEmpty()) return false;
    const char32_t character = key.text().toUcs4().front();
    // The base pitch 0 is a dummy: only whether the character has a pitch matters here. The
    // optional is tested for holding a value, so a result of pitch 0 counts too.
    return MusicalTyping::pitch(character, 0) || character == MusicalTyping::octaveDownKey ||
           character == MusicalTyping::octaveUpKey || character == MusicalTyping::velocityDownKey ||
           character == MusicalTyping::velocityUpKey;
}

}  // namespace

KeyboardView::KeyboardView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setMinimumHeight(60);
}

void KeyboardView::setLowest(int lowest) {
    if (lowest == lowest_) return;
    // The release goes out while lowest_ still has its old value, before another key moves under
    // the pointer.
    letGo();
    lowest_ = lowest;
    update();
}

void KeyboardView::setOctaves(int octaves) {
    octaves_ = octaves;
    update();
}

void KeyboardView::setHighlighted(std::set<std::uint8_t> pitches) {
    if (pitches == highlighted_) return;
    highlighted_ = std::move(pitches);
    update();
}

KeyboardLayout KeyboardView::layout() const {
    return KeyboardLayout::make(lowest_, octaves_, width(), height());
}

bool KeyboardView::event(QEvent* event) {
    // Tab is the pedal here, not a move of the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab arrives as Backtab. Both go straight to keyPressEvent, because QWidget::event
        // would try to move the focus first.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    // Ctrl, Alt or Meta with a letter stays a menu shortcut.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (takesKey(*key)) {
            // Accepting the override makes Qt send the key as an ordinary press instead of running
            // the shortcut.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void KeyboardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = PageAccent::of(this);
    const KeyboardLayout keys = layout();
    painter.setFont(Font::text(Font::footnote));
    // Later keys paint over earlier ones, so a black key must follow the white keys it overlaps.
    for (const KeyboardLayout::Key& key : keys.keys) {
        const QRectF rect(key.x, key.y, key.isBlack ? key.width : key.width - 1, key.height);
        const bool lit = highlighted_.contains(key.pitch) || held_ == key.pitch;
        QColor fill =
            key.isBlack ? QColor::fromRgbF(0.08, 0.08, 0.08) : QColor::fromRgbF(0.88, 0.88, 0.88);
        if (lit) fill = accent;
        QPainterPath shape;
        shape.addRoundedRect(rect, 4, 4);
        painter.fillPath(shape, fill);
        // Only the Cs are labelled: pitch 48 gives 48 / 12 - 1 = 3, so C3, and 60 gives C4.
        if (!key.isBlack && key.pitch % 12 == 0) {
            painter.setPen(QColor::fromRgbF(0, 0, 0, 0.5));
            const QString label = QStringLiteral("C%1").arg(key.pitch / 12 - 1);
            const QRectF text(rect.left(), rect.bottom() - 20, rect.width(), 20);
            painter.drawText(text, Qt::AlignHCenter | Qt::AlignVCenter, label);
        }
    }
}

// Moving within one key changes nothing. On a new key the old one is released before the new one
// sounds; off the keys the result is empty, so there is only the release.
void KeyboardView::pointerAt(const QPointF& point) {
    const std::optional<std::uint8_t> key = layout().keyAt(point.x(), point.y());
    if (key == held_) return;
    if (held_ && onUp) onUp(*held_);
    held_ = key;
    if (key && onDown) onDown(*key, velocity);
    update();
}

void KeyboardView::letGo() {
    if (!held_) return;
    // held_ is emptied before the callback runs, so a nested call to letGo finds nothing to
    // release.
    const std::uint8_t pitch = *std::exchange(held_, std::nullopt);
    if (onUp) onUp(pitch);
    update();
}

void KeyboardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    pointerAt(event->position());
}

void KeyboardView::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button of its own, so the buttons held down are tested instead.
    if (event->buttons() & Qt::LeftButton) pointerAt(event->position());
}

void KeyboardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) letGo();
}

void KeyboardView::keyPressEvent(QKeyEvent* event) {
    // A held key's repeats are swallowed: the key plays once.
    if (event->isAutoRepeat()) return event->accept();
    if (onTypingKey && onTypingKey(event, true)) return event->accept();
    event->ignore();
}

void KeyboardView::keyReleaseEvent(QKeyEvent* event) {
    // The system's key repeat sends a release before each repeated press.
    if (event->isAutoRepeat()) return event->accept();
    if (!onTypingKey || !onTypingKey(event, false)) return event->ignore();
    event->accept();
}

bool KeyboardView::focusNextPrevChild(bool) {
    return false;
}

}  // namespace cadrillo
