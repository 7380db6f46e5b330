/*
 * Joins the mouse keys and the computer's keys into one set of held pitches and passes them to the
 * model's recording(). Both inputs meet in press and release, which update held_, redraw through
 * refresh, then send the key on. Whatever changes the range, folds the keys or leaves the page
 * must first empty held_ and send the key-ups, since the matching releases may no longer arrive or
 * may map to another pitch. refresh derives the range text, the hint and the lit keys from the
 * current state, so it follows each change to them.
 */
#include "app/parts/views/PartKeyboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartRecording.h"
#include "app/parts/PartsModel.h"
#include "app/parts/views/KeyboardView.h"
#include "core/editing/MusicalTyping.h"

namespace cadrillo {

namespace {

// Reports focus changes of the object it is installed on. It returns false, so the watched widget
// still gets the event.
class FocusWatch : public QObject {
  public:
    FocusWatch(QObject* parent, std::function<void()> changed)
        : QObject(parent), changed_(std::move(changed)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) changed_();
        return false;
    }

  private:
    std::function<void()> changed_;
};

}  // namespace

// The buttons, labels and keyboard start without a parent; the layouts hand them to this widget,
// which then owns them. The callbacks capture this and read the members when they run, so they
// follow later changes to part_ and lowest_.
PartKeyboard::PartKeyboard(PartsModel& parts, InstrumentPart part, QWidget* parent)
    : QWidget(parent),
      parts_(parts),
      part_(std::move(part)),
      down_(new QToolButton),
      range_(new QLabel),
      up_(new QToolButton),
      hint_(new QLabel),
      fold_(new QToolButton),
      keyboard_(new KeyboardView) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (auto [button, symbol, name] : {std::tuple{down_, "minus", "Keyboard down an octave"},
                                        std::tuple{up_, "plus", "Keyboard up an octave"},
                                        std::tuple{fold_, "chevron.down", "Hide Keyboard"}}) {
        button->setAutoRaise(true);
        button->setIcon(SymbolIcons::icon(symbol, 12, Color::ink()));
        button->setAccessibleName(QString::fromUtf8(name));
        // A click on a button leaves the focus where it is, so typing can go on playing after an
        // octave change.
        button->setFocusPolicy(Qt::NoFocus);
    }
    QFont rangeFont = Font::text(Font::label);
    rangeFont.setStyleHint(QFont::TypeWriter);
    range_->setFont(rangeFont);
    Color::setTextColor(range_, Color::mutedInk());
    hint_->setFont(Font::text(Font::caption));
    // On two lines where the window is too narrow for one: the keys it names are all needed.
    hint_->setWordWrap(true);
    Color::setTextColor(hint_, Color::mutedInk());
    row->addWidget(down_);
    row->addWidget(range_);
    row->addWidget(up_);
    row->addSpacing(8);
    row->addWidget(hint_, 1);
    row->addWidget(fold_);
    column->addLayout(row);
    keyboard_->setFixedHeight(keysHeight);
    keyboard_->setOctaves(2);
    column->addWidget(keyboard_);

    // The range moves by whole octaves within its limits: down from 48 gives 36, 24, 12 and then
    // stays at 12, where setLowest returns at once.
    connect(down_, &QToolButton::clicked, this,
            [this] { setLowest(std::max(lowest_ - 12, lowestBottom)); });
    connect(up_, &QToolButton::clicked, this,
            [this] { setLowest(std::min(lowest_ + 12, lowestTop)); });
    fold_->setToolTip(QStringLiteral("Hide Keyboard"));
    // Only the click records a choice here. setFolded leaves foldChosen_ alone, so the page can
    // fold the keys without it counting as the user's wish.
    connect(fold_, &QToolButton::clicked, this, [this] {
        foldChosen_ = true;
        setFolded(!folded_);
    });
    keyboard_->onDown = [this](std::uint8_t pitch, std::uint8_t velocity) {
        press(pitch, velocity);
        keyboard_->setFocus(Qt::MouseFocusReason);
    };
    keyboard_->onUp = [this](std::uint8_t pitch) { release(pitch); };
    keyboard_->onTypingKey = [this](QKeyEvent* event, bool down) {
        return handleTypingKey(event->key(), event->modifiers(), event->text(), down);
    };
    // The hint depends on whether the keyboard has the focus, so it is redrawn on each focus
    // change. The watcher is a child of this widget and goes with it.
    keyboard_->installEventFilter(new FocusWatch(this, [this] { refresh(); }));
    refresh();
}

void PartKeyboard::setPart(const InstrumentPart& part) {
    part_ = part;
    // A hidden keyboard loads nothing now; showEvent loads the sound of the part set last.
    if (isVisible()) parts_.recording().loadKeyboardSound(part_);
}

void PartKeyboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window returns, and
    // need no new load.
    if (!event->spontaneous()) parts_.recording().loadKeyboardSound(part_);
}

void PartKeyboard::setLowest(int lowest) {
    if (lowest == lowest_) return;
    // The keys held now belong to the old range.
    for (const std::uint8_t pitch : std::exchange(held_, {}))
        parts_.recording().keyUp(pitch);
    // lowest_ changes before the view is told, because the view may let go of its mouse key and so
    // call release and refresh, which should already show the new range.
    lowest_ = lowest;
    keyboard_->setLowest(lowest);
    refresh();
}

// Returns true for a key that is taken, even if it changes nothing, such as an octave key at the
// limit. Tab is handled first because it is known by its key code; the rest go by the character
// they type.
bool PartKeyboard::handleTypingKey(int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                   bool down) {
    const Qt::KeyboardModifiers pressed = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Tab && pressed == Qt::NoModifier) {
        setPedal(down);
        return true;
    }
    // Shift is let through, while Ctrl, Alt or Meta leaves the key to the menus.
    if (pressed & ~Qt::ShiftModifier) return false;
    if (text.isEmpty()) return false;
    const char32_t character = text.toUcs4().front();
    // Octave and velocity keys act on the press alone. Their release falls through to the pitch
    // lookup below.
    if (down) {
        switch (character) {
            case MusicalTyping::octaveDownKey:
                setLowest(std::max(lowest_ - 12, lowestBottom));
                return true;
            case MusicalTyping::octaveUpKey:
                setLowest(std::min(lowest_ + 12, lowestTop));
                return true;
            case MusicalTyping::velocityDownKey:
                typingVelocity_ = MusicalTyping::softer(typingVelocity_);
                refresh();
                return true;
            case MusicalTyping::velocityUpKey:
                typingVelocity_ = MusicalTyping::louder(typingVelocity_);
                refresh();
                return true;
            default:
                break;
        }
    }
    const std::optional<std::uint8_t> pitch = MusicalTyping::pitch(character, lowest_);
    if (!pitch) return false;
    if (!down) {
        release(*pitch);
        return true;
    }
    // A pitch already held, for example by the mouse, is not struck again, but the key still
    // counts as taken.
    if (!held_.contains(*pitch)) press(*pitch, static_cast<std::uint8_t>(typingVelocity_));
    return true;
}

// Keys and pedal go up before the recording is finished, so their releases are sent while it still
// runs. A recording into another part is left alone.
void PartKeyboard::releaseKeyboard() {
    for (const std::uint8_t pitch : std::exchange(held_, {}))
        parts_.recording().keyUp(pitch);
    if (pedalDown_) setPedal(false);
    if (parts_.recording().recordingPartID() == part_.id) parts_.recording().finishRecording();
    refresh();
}

void PartKeyboard::takeTypingKeys() {
    // Unfolding comes before the focus request, since a hidden widget cannot hold the focus.
    if (folded_) {
        // Shown for playing, it stays shown.
        foldChosen_ = true;
        setFolded(false);
    }
    keyboard_->setFocus(Qt::OtherFocusReason);
}

void PartKeyboard::setShortKeys(bool shortKeys) {
    keyboard_->setFixedHeight(shortKeys ? shortKeysHeight : keysHeight);
}

void PartKeyboard::setFolded(bool folded) {
    if (folded == folded_) return;
    // Once hidden, the keyboard gets no more releases, so notes and pedal would hang. Unlike
    // releaseKeyboard, folding does not end a recording.
    if (folded) {
        for (const std::uint8_t pitch : std::exchange(held_, {}))
            parts_.recording().keyUp(pitch);
        if (pedalDown_) setPedal(false);
    }
    folded_ = folded;
    for (QWidget* shown : std::initializer_list<QWidget*>{keyboard_, down_, range_, up_})
        shown->setVisible(!folded);
    const char* name = folded ? "Show Keyboard" : "Hide Keyboard";
    fold_->setAccessibleName(QString::fromUtf8(name));
    fold_->setToolTip(QString::fromUtf8(name));
    fold_->setIcon(SymbolIcons::icon(folded ? "chevron.up" : "chevron.down", 12, Color::ink()));
    refresh();
}

void PartKeyboard::press(std::uint8_t pitch, std::uint8_t velocity) {
    held_.insert(pitch);
    refresh();
    parts_.recording().keyDown(pitch, velocity, part_, true);
}

void PartKeyboard::release(std::uint8_t pitch) {
    held_.erase(pitch);
    refresh();
    parts_.recording().keyUp(pitch);
}

void PartKeyboard::setPedal(bool down) {
    // The pedal is sent on only when its state changes, so a repeated call sends nothing.
    if (down == pedalDown_) return;
    pedalDown_ = down;
    parts_.recording().sustainPedal(down);
}

void PartKeyboard::refresh() {
    // The text spans two octaves from the lowest key: 48 / 12 is 4, which gives C3–C5, and the
    // bottom limit 12 gives C0–C2.
    range_->setText(QStringLiteral("C%1–C%2").arg(lowest_ / 12 - 1).arg(lowest_ / 12 + 1));
    if (folded_)
        hint_->setText(QString::fromUtf8(foldedHint));
    else
        hint_->setText(keyboard_->hasFocus()
                           ? QString::fromUtf8(focusedHint) + QString::number(typingVelocity_) +
                                 QStringLiteral(", Tab sustain")
                           : QString::fromUtf8(unfocusedHint));
    keyboard_->setHighlighted(held_);
}

}  // namespace cadrillo
