/*
 * Builds the metronome's card and keeps it in step with the model. Every control writes to the
 * model, usually as a changed copy of the whole settings, and none updates the display itself: the
 * model's signals come back to refreshTempo and refreshSongRow, which rewrite the widgets. The
 * small widgets at the top handle painting and raw input, and call the panel's step, drag and
 * typing methods. Whatever may alter the height ends in preferredHeightChanged, after which
 * preferredHeight gives the new value.
 */
#include "app/metronome/views/MetronomePanel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/AppModel.h"
#include "app/library/LibrarySelection.h"
#include "app/library/SongRecords.h"
#include "app/metronome/ClickFollowsSong.h"
#include "app/metronome/MetronomeModel.h"
#include "app/metronome/views/BeatDots.h"
#include "app/metronome/views/MetronomeSettingsView.h"
#include "core/library/SongNode.h"

namespace cadrillo {

namespace {

using namespace std::chrono_literals;

// A button that draws itself; its whole rectangle takes clicks.
class PaintedButton : public QAbstractButton {
  public:
    using Paint = std::function<void(QPainter&, const PaintedButton&)>;

    // The paint callback runs on each paint, not once, so it can read live state such as whether
    // the click plays. When that state changes, someone has to call update() on the button. The
    // callback is kept as long as the button, so it must not hold references to things that die
    // sooner.
    PaintedButton(QSize size, Paint paint, QWidget* parent)
        : QAbstractButton(parent), size_(size), paint_(std::move(paint)) {
        setFixedSize(size);
        setCursor(Qt::PointingHandCursor);
        Color::followTone(this);
    }
    QSize sizeHint() const override { return size_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paint_(p, *this);
    }

  private:
    QSize size_;
    Paint paint_;
};

// Centres the symbol on the widget: a size of 11 on a 30-wide button starts at 9.5. The painter's
// scale is passed on, at least 1, so that the pixmap suits the screen's pixel density.
void drawSymbol(QPainter& p, const QWidget& on, std::string_view name, double size,
                const QColor& color) {
    const QPixmap symbol =
        SymbolIcons::symbol(name, size, color, std::max(1.0, p.deviceTransform().m11()));
    p.drawPixmap(QPointF((on.width() - size) / 2, (on.height() - size) / 2), symbol);
}

// A step button: one step on press, then, held, the platform's repeat delay and
// interval on the application's clock.
class StepButton : public PaintedButton {
  public:
    // The sign of the step picks the glyph and the accessible name. The paint callback captures
    // the step by value, because it runs long after the constructor's arguments are gone.
    StepButton(int by, MetronomePanel& panel, std::shared_ptr<AppClock> clock, QWidget* parent)
        : PaintedButton(
              QSize(30, 30),
              [by](QPainter& p, const PaintedButton& self) {
                  QColor circle = Color::ground();
                  circle.setAlphaF(0.6f);
                  p.setPen(Qt::NoPen);
                  p.setBrush(circle);
                  p.drawEllipse(QRectF(self.rect()));
                  drawSymbol(p, self, by < 0 ? "minus" : "plus", 11, Color::ink());
              },
              parent),
          by_(by),
          panel_(panel),
          clock_(std::move(clock)) {
        setAccessibleName(by < 0 ? QStringLiteral("Slower") : QStringLiteral("Faster"));
        // The first step comes with the press itself, not with the click, so a short press steps
        // once and holding goes on from there.
        connect(this, &QAbstractButton::pressed, this, [this] {
            panel_.step(by_);
            repeatAfter(std::chrono::milliseconds(autoRepeatDelay()));
        });
        connect(this, &QAbstractButton::released, this, [this] {
            // Without the cancel, a shot already waiting could still fire after the release.
            if (repeat_) repeat_->cancel();
            repeat_.reset();
        });
    }
    ~StepButton() override {
        if (repeat_) repeat_->cancel();
    }

  private:
    // Each shot sets the next one, first after the delay and then after the shorter or longer
    // repeat interval the button reports. A shot that finds the button no longer down neither
    // steps nor sets another, which ends the chain.
    void repeatAfter(std::chrono::milliseconds delay) {
        repeat_ = clock_->singleShot(delay, this, [this] {
            if (!isDown()) return;
            panel_.step(by_);
            repeatAfter(std::chrono::milliseconds(autoRepeatInterval()));
        });
    }

    int by_;
    MetronomePanel& panel_;
    std::shared_ptr<AppClock> clock_;
    std::shared_ptr<AppClock::Timer> repeat_;
};

// The tempo as a large number: a drag changes it, a click types it.
class TempoNumber : public QWidget {
  public:
    // Movement below this many points from the press still counts as a click, so a slightly
    // unsteady hand can open the typing popover.
    static constexpr double minimumDrag = 3;

    TempoNumber(MetronomeModel& metronome, MetronomePanel& panel, QWidget* parent)
        : QWidget(parent), metronome_(metronome), panel_(panel) {
        setMinimumWidth(58);
        setFixedHeight(44);
        setCursor(Qt::SizeVerCursor);
        // The arrow keys step it, as a screen reader's increment and decrement would.
        setFocusPolicy(Qt::TabFocus);
        setToolTip(
            QStringLiteral("Drag up or down to change the tempo (faster drags jump "
                           "further). Click to type it."));
        Color::followTone(this);
    }
    QSize sizeHint() const override {
        // The width follows the digits, with 4 to spare, but does not go below 58, so the
        // neighbours stay put while short numbers change.
        const QFontMetrics metrics(font());
        return {std::max(58, metrics.horizontalAdvance(text()) + 4), 44};
    }
    QString text() const { return QString::number(metronome_.settings().bpm.value()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(Color::ink());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        // Both points start at the press: start_ stays for the total movement, last_ moves along
        // for the speed.
        start_ = last_ = event->position();
        lastTime_ = event->timestamp();
        speed_ = 0;
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        const QPointF at = event->position();
        const auto elapsed = static_cast<double>(event->timestamp() - lastTime_);
        // Event timestamps are in milliseconds, so the factor of 1000 gives points per second: 3
        // points in 10 ms is 300. The lower bound of 1 avoids dividing by zero when two events
        // carry the same time.
        speed_ = std::abs(at.y() - last_.y()) / std::max(1.0, elapsed) * 1000;
        last_ = at;
        lastTime_ = event->timestamp();
        const QPointF moved = at - start_;
        // The threshold counts both axes and holds only until the drag begins; after that, coming
        // back near the start is still a drag and can restore the first tempo.
        if (!dragging_ && std::hypot(moved.x(), moved.y()) < minimumDrag) return;
        dragging_ = true;
        // Only the vertical part changes the tempo, given as the total since the press and not as
        // the last move.
        panel_.dragChanged(moved.y(), speed_);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Up)
            panel_.step(1);
        else if (event->key() == Qt::Key_Down)
            panel_.step(-1);
        else
            QWidget::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        // A drag ends wherever the button is released, but a click must end inside the number to
        // start typing.
        if (dragging_)
            panel_.dragEnded();
        else if (rect().contains(event->position().toPoint()))
            panel_.beginTyping();
        dragging_ = false;
    }

  private:
    MetronomeModel& metronome_;
    MetronomePanel& panel_;
    QPointF start_;
    QPointF last_;
    quint64 lastTime_ = 0;
    double speed_ = 0;
    bool dragging_ = false;
};

// The popover in which a tempo is typed; whatever hides it ends the typing.
class TypingPopover : public QFrame {
  public:
    // A popup window closes on a click outside it. Deleting it on close is what tells the panel
    // that typing is over: beginTyping listens for its destruction.
    explicit TypingPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        field = new QLineEdit(this);
        field->setPlaceholderText(QStringLiteral("BPM"));
        field->setFont(Font::text(Font::sheet));
        field->setFixedWidth(70);
        row->addWidget(field);
        auto* unit = new QLabel(QStringLiteral("BPM"), this);
        Color::setTextColor(unit, Color::mutedInk());
        row->addWidget(unit);
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Color::surface());
        setPalette(palette);
    }
    QLineEdit* field;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Escape dismisses the popover alone, not the panel.
        if (event->key() == Qt::Key_Escape)
            close();
        else
            QFrame::keyPressEvent(event);
    }
};

// The switch or save row: a symbol and up to two lines of text on an accent tint.
class SongRowButton : public QAbstractButton {
  public:
    static constexpr int horizontalInset = 10;
    static constexpr int verticalInset = 8;
    static constexpr double symbolSize = 13;

    explicit SongRowButton(QWidget* parent) : QAbstractButton(parent) {
        setFont(Font::text(Font::label, Font::bold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        Color::followTone(this);
    }
    // The text decides how many lines the row needs, so the layout has to be told as well as the
    // painter. The symbol's name is kept as a view, not copied: pass a string literal or something
    // else that outlives the row.
    void set(const QString& text, std::string_view symbol) {
        setText(text);
        setAccessibleName(text);
        symbol_ = symbol;
        updateGeometry();
        update();
    }
    bool hasHeightForWidth() const override { return true; }
    // The height depends on the width, because a narrower row wraps its text to a second line. It
    // is the text's height plus 8 above and below.
    int heightForWidth(int width) const override {
        return textRect(width).height() + 2 * verticalInset;
    }
    QSize sizeHint() const override {
        // The panel's layout has margins of 12 on each side, hence the 24.
        const int width = MetronomePanel::panelWidth - 24;
        return {width, heightForWidth(width)};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor accent = PageAccent::of(this);
        QColor tint = accent;
        tint.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), 10, 10);
        // textRect starts at the top of the row, so the inset is added here; the symbol then sits
        // beside the first line.
        const QRect text = textRect(width()).translated(0, verticalInset);
        p.drawPixmap(QPointF(horizontalInset, text.top() + 1),
                     SymbolIcons::symbol(symbol_, symbolSize, accent,
                                         std::max(1.0, p.deviceTransform().m11())));
        p.setPen(accent);
        p.setFont(font());
        p.drawText(text, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, elided(width()));
    }

  private:
    // The text begins at 10 + 13 + 6 = 29, past the inset, the symbol and a gap.
    int textLeft() const { return horizontalInset + static_cast<int>(symbolSize) + 6; }
    // At most two lines: the second is cut with an ellipsis.
    QString elided(int width) const {
        const QFontMetrics metrics(font());
        // A row 300 wide leaves 300 - 29 - 10 = 261 for the text. The rectangle of 1000 below only
        // has to be taller than any expected text, so that the measured height is the real one.
        const int available = width - textLeft() - horizontalInset;
        const QRect one =
            metrics.boundingRect(QRect(0, 0, available, 1000), Qt::TextWordWrap, text());
        if (one.height() <= 2 * metrics.lineSpacing()) return text();
        QString cut = text();
        // Takes one character at a time off the end, measuring with the ellipsis included, since
        // the ellipsis itself could push the text to a third line. It stops at one character, so
        // the loop ends even in a very narrow row.
        while (cut.size() > 1 && metrics.boundingRect(QRect(0, 0, available, 1000),
                                                      Qt::TextWordWrap, cut + QStringLiteral("…"))
                                         .height() > 2 * metrics.lineSpacing())
            cut.chop(1);
        return cut + QStringLiteral("…");
    }
    // Measures the shortened text, so the height the layout is given and the text that is painted
    // agree. The cap of two lines holds even if the shortening had to stop early.
    QRect textRect(int width) const {
        const QFontMetrics metrics(font());
        const int available = width - textLeft() - horizontalInset;
        const QRect bounds =
            metrics.boundingRect(QRect(0, 0, available, 1000), Qt::TextWordWrap, elided(width));
        return {textLeft(), 0, available, std::min(bounds.height(), 2 * metrics.lineSpacing())};
    }

    std::string_view symbol_ = "square.and.arrow.down";
};

}  // namespace

// Builds the rows from top to bottom, then connects the signals, then fills in the contents. The
// widgets must exist before the first refresh, which uses the number, metre, tap, play and song
// row without checking them.
MetronomePanel::MetronomePanel(MetronomeModel& metronome, AppModel& model,
                               LibrarySelection& selection, SongRecords& records, double maxHeight,
                               QWidget* parent)
    : QWidget(parent),
      metronome_(metronome),
      model_(model),
      selection_(selection),
      records_(records),
      maxHeight_(maxHeight) {
    setFixedWidth(panelWidth);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(12, 12, 12, 12);
    rows_->setSpacing(14);
    // Keeps the panel's minimum size at what the rows need, so they are not squeezed when one
    // grows.
    rows_->setSizeConstraint(QLayout::SetMinimumSize);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Metronome"), this);
    title->setFont(systemFont(12, QFont::DemiBold));
    title->setMinimumHeight(30);
    Color::followTone(title, [title] { Color::setTextColor(title, Color::mutedInk()); });
    header->addWidget(title);
    header->addStretch(1);
    dots_ = new BeatDots(metronome_, this);
    header->addWidget(dots_);
    rows_->addLayout(header);

    // Tempo.
    auto* tempo = new QHBoxLayout;
    tempo->setSpacing(8);
    slower_ = new StepButton(-1, *this, metronome_.clock(), this);
    tempo->addWidget(slower_);
    auto* block = new QVBoxLayout;
    block->setSpacing(0);
    number_ = new TempoNumber(metronome_, *this, this);
    number_->setFont(Font::title(Font::display));
    block->addWidget(number_, 0, Qt::AlignHCenter);
    metre_ = new QLabel(this);
    metre_->setFont(Font::text(Font::footnote));
    metre_->setAlignment(Qt::AlignHCenter);
    Color::followTone(metre_, [this] { Color::setTextColor(metre_, Color::mutedInk()); });
    block->addWidget(metre_);
    tempo->addLayout(block);
    faster_ = new StepButton(1, *this, metronome_.clock(), this);
    tempo->addWidget(faster_);
    tempo->addStretch(1);
    tap_ = new PaintedButton(
        QSize(46, 40),
        [](QPainter& p, const PaintedButton& self) {
            const QColor accent = PageAccent::of(&self);
            QColor border = accent;
            border.setAlphaF(0.6f);
            p.setPen(QPen(border, 1.5));
            p.setBrush(Qt::NoBrush);
            const QRectF inside = QRectF(self.rect()).adjusted(0.75, 0.75, -0.75, -0.75);
            p.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
            p.setPen(accent);
            p.setFont(Font::text(Font::callout, Font::bold));
            p.drawText(self.rect(), Qt::AlignCenter, QStringLiteral("Tap"));
        },
        this);
    tap_->setAccessibleName(QStringLiteral("Tap"));
    // The tap goes straight to the model; a new tempo or steadiness returns through its signals to
    // refreshTempo.
    connect(tap_, &QAbstractButton::clicked, &metronome_, &MetronomeModel::tap);
    tempo->addWidget(tap_);
    play_ = new PaintedButton(
        QSize(44, 44),
        [this](QPainter& p, const PaintedButton& self) {
            p.setPen(Qt::NoPen);
            p.setBrush(PageAccent::of(&self));
            p.drawEllipse(QRectF(self.rect()));
            drawSymbol(p, self, metronome_.isPlaying() ? "stop.fill" : "play.fill", 15,
                       Color::ground());
        },
        this);
    connect(play_, &QAbstractButton::clicked, &metronome_, &MetronomeModel::toggle);
    tempo->addWidget(play_);
    rows_->addLayout(tempo);

    // Song row.
    auto* songRow = new SongRowButton(this);
    songRow_ = songRow;
    // The song is looked up at the click and not stored with the row, since the selection or the
    // library may have changed since the row was filled. Without a song the click does nothing.
    connect(songRow_, &QAbstractButton::clicked, this, [this] {
        if (const SongNode* song = openSong())
            ClickFollowsSong::accept(metronome_, records_, *song);
    });
    rows_->addWidget(songRow_);

    // Settings.
    auto* settingsBlock = new QVBoxLayout;
    settingsBlock->setSpacing(12);
    disclosure_ = new PaintedButton(
        QSize(panelWidth - 24, 20),
        [this](QPainter& p, const PaintedButton& self) {
            const QColor muted = Color::mutedInk();
            QFont font = Font::text(Font::label);
            const QString text = QStringLiteral("Time signature, accents, count-in, sound");
            // Leaves 11 for the chevron and 4 as a gap. Text that does not fit is made smaller
            // once, to 80%, and not measured again.
            const int room = self.width() - 11 - 4;
            if (QFontMetrics(font).horizontalAdvance(text) > room)
                font.setPointSizeF(font.pointSizeF() * 0.8);
            p.setPen(muted);
            p.setFont(font);
            p.drawText(QRect(0, 0, room, self.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
            // The origin moves to the chevron's centre, half of 11 from the right edge, so that
            // turning it by 180 degrees keeps it in place.
            p.translate(self.width() - 5.5, self.height() / 2.0);
            if (showingMore_) p.rotate(180);
            p.drawPixmap(QPointF(-5.5, -5.5),
                         SymbolIcons::symbol("chevron.down", 11, muted,
                                             std::max(1.0, p.deviceTransform().m11())));
        },
        this);
    disclosure_->setAccessibleName(QStringLiteral("Time signature, accents, count-in, sound"));
    connect(disclosure_, &QAbstractButton::clicked, this,
            [this] { setShowingMore(!showingMore_); });
    settingsBlock->addWidget(disclosure_);
    settingsScroll_ = new QScrollArea(this);
    settingsScroll_->setFrameShape(QFrame::NoFrame);
    settingsScroll_->setWidgetResizable(true);
    settingsScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // On the card's surface.
    settingsScroll_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                       "{ background: transparent; }"));
    // Starts hidden and empty; setShowingMore fills it the first time it is opened.
    settingsScroll_->setVisible(false);
    settingsBlock->addWidget(settingsScroll_);
    rows_->addLayout(settingsBlock);

    for (const auto signal : {&MetronomeModel::settingsChanged, &MetronomeModel::isPlayingChanged,
                              &MetronomeModel::tapSteadinessChanged})
        connect(&metronome_, signal, this, &MetronomePanel::refreshTempo);
    // The song row depends on more than the metronome: the selection decides which song is open
    // and the library snapshot what it contains, so their signals are connected below too.
    for (const auto signal :
         {&MetronomeModel::settingsChanged, &MetronomeModel::pendingSongChanged})
        connect(&metronome_, signal, this, &MetronomePanel::refreshSongRow);
    connect(&selection_, &LibrarySelection::selectionChanged, this,
            &MetronomePanel::refreshSongRow);
    connect(&model_, &AppModel::snapshotChanged, this, &MetronomePanel::refreshSongRow);
    Color::followTone(this);
    // The signals only report later changes, so the first contents are set by hand.
    refreshTempo();
    refreshSongRow();
}

MetronomePanel::~MetronomePanel() {
    if (popover_) popover_->close();
}

void MetronomePanel::setMaxHeight(double maxHeight) {
    if (maxHeight == maxHeight_) return;
    maxHeight_ = maxHeight;
    fitSettings();
}

// The layout is activated first so that changes still waiting, such as a row just shown or hidden,
// count in the height. The result never exceeds maxHeight_.
int MetronomePanel::preferredHeight() const {
    rows_->activate();
    return std::min(rows_->sizeHint().height(), static_cast<int>(maxHeight_));
}

// Gives the song for its own page or for one of its parts, and null for no selection or another
// kind of item. The pointer comes from the model's current snapshot, so use it at once and do not
// keep it across a change of the library.
const SongNode* MetronomePanel::openSong() const {
    const auto& selection = selection_.selection();
    if (!selection) return nullptr;
    if (selection->kind() != SidebarItem::Kind::song &&
        selection->kind() != SidebarItem::Kind::part)
        return nullptr;
    return model_.snapshot().song(selection->id());
}

// Reads a whole number with an optional sign and spaces or tabs around it: " +120 " gives 120 and
// "-5" gives -5. Empty text, a lone sign, "12.5", "12a" or a number too large for 64 bits gives
// nothing. The tempo range is not checked here.
std::optional<std::int64_t> MetronomePanel::typedBPM(const QString& text) {
    std::string trimmed = text.toStdString();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!trimmed.empty() && blank(trimmed.back()))
        trimmed.pop_back();
    std::size_t first = 0;
    while (first < trimmed.size() && blank(trimmed[first]))
        ++first;
    trimmed.erase(0, first);
    if (trimmed.empty()) return std::nullopt;
    std::size_t digits = trimmed[0] == '+' || trimmed[0] == '-' ? 1 : 0;
    if (digits == trimmed.size()) return std::nullopt;
    // Checks every character after the sign, so a second sign, as in "+-5", is refused before the
    // plus is skipped below.
    for (std::size_t i = digits; i < trimmed.size(); ++i)
        if (trimmed[i] < '0' || trimmed[i] > '9') return std::nullopt;
    // from_chars takes a minus sign, not a plus.
    const char* begin = trimmed.data() + (trimmed[0] == '+' ? 1 : 0);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(begin, trimmed.data() + trimmed.size(), value);
    // An overflow is reported through error, and the end is compared so that a partly read text
    // does not pass.
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

// Moving up gives a negative translation, hence the minus sign. Every 8 points count as one BPM,
// times 2 above 150 points a second and times 5 above 300: 20 points up at 200 a second gives 20 /
// 8 * 2 = 5. Truncation works towards zero, so up and down need the same distance.
std::int64_t MetronomePanel::dragChange(double translationY, double speed) {
    const double factor = speed > 300 ? 5 : speed > 150 ? 2 : 1;
    return static_cast<std::int64_t>(std::trunc(-translationY / 8 * factor));
}

// Steps from the model's current tempo, for the buttons and the arrow keys alike, and leaves the
// limits to the setter. The other settings travel along unchanged in the copy.
void MetronomePanel::step(int by) {
    MetronomeSettings changed = metronome_.settings();
    changed.bpm = MeterBPM(changed.bpm.value() + by);
    metronome_.setSettings(std::move(changed));
}

void MetronomePanel::dragChanged(double translationY, double speed) {
    // The first move of a drag records the tempo, and later moves count from it, not from the
    // tempo just set; adding a total distance to a moving tempo would count it again and again.
    // From 120, a slow drag of 40 points up gives 125 however many events it takes.
    if (!dragStartBPM_) dragStartBPM_ = metronome_.settings().bpm.value();
    const std::int64_t wanted =
        tempoRange.clamped(MeterBPM(*dragStartBPM_ + dragChange(translationY, speed))).value();
    // Compared after clamping, so dragging on past a limit, or moving less than a whole step, does
    // not set the same settings again.
    if (wanted == metronome_.settings().bpm.value()) return;
    MetronomeSettings changed = metronome_.settings();
    changed.bpm = MeterBPM(wanted);
    metronome_.setSettings(std::move(changed));
}

void MetronomePanel::dragEnded() {
    // Makes the next drag start from the tempo as it is then.
    dragStartBPM_.reset();
}

void MetronomePanel::beginTyping() {
    // One popover at a time. popover_ stays set until the closed popover is really destroyed, so a
    // call before that does nothing.
    if (popover_) return;
    auto* popover = new TypingPopover(this);
    popover_ = popover;
    popover->field->setText(QString::number(metronome_.settings().bpm.value()));
    // With all of it selected, the first digit typed replaces the old tempo.
    popover->field->selectAll();
    connect(popover->field, &QLineEdit::returnPressed, this, &MetronomePanel::commitTypedBPM);
    connect(popover, &QObject::destroyed, this, [this] { popover_ = nullptr; });
    // The size must be settled before the move, which uses the width to centre the popover under
    // the number.
    popover->adjustSize();
    const QPoint below = number_->mapToGlobal(QPoint(number_->width() / 2, number_->height()));
    popover->move(below.x() - popover->width() / 2, below.y());
    popover->show();
    popover->field->setFocus();
}

// The cast holds because beginTyping is the one place that sets popover_ to a widget, and it makes
// a TypingPopover. The field lives no longer than its popover.
QLineEdit* MetronomePanel::typingField() const {
    return popover_ ? static_cast<TypingPopover*>(popover_)->field : nullptr;
}

void MetronomePanel::commitTypedBPM() {
    if (!popover_) return;
    // Text that is not a whole number leaves the tempo alone, and the popover closes all the same.
    if (const auto bpm = typedBPM(typingField()->text())) {
        MetronomeSettings changed = metronome_.settings();
        // The setter clamps; a number beyond the tempo's type is clamped first.
        changed.bpm = MeterBPM(std::clamp<std::int64_t>(*bpm, -1'000'000, 1'000'000));
        metronome_.setSettings(std::move(changed));
    }
    popover_->close();
}

void MetronomePanel::setShowingMore(bool showing) {
    if (showing == showingMore_) return;
    showingMore_ = showing;
    // The settings view is made on the first opening and kept afterwards, so closing and opening
    // again only hides and shows it.
    if (showing && !settingsView_) {
        settingsView_ = new MetronomeSettingsView(metronome_);
        settingsView_->setFont(Font::text(Font::body));
        settingsView_->setAttribute(Qt::WA_MacSmallSize);
        settingsScroll_->setWidget(settingsView_);
    }
    settingsScroll_->setVisible(showing);
    // Repaints the chevron, which points the other way now.
    disclosure_->update();
    fitSettings();
}

// The settings get the maximum height less 190, but at least 160, and no more than they need. A
// maximum of 600 leaves 410, one of 300 would leave 110 and gives 160. Beyond that the area
// scrolls. The signal is sent even before the settings view exists, because callers rely on it for
// other changes of height.
void MetronomePanel::fitSettings() {
    if (settingsView_) {
        const int settingsHeight = settingsView_->sizeHint().height();
        const int room = static_cast<int>(std::max(maxHeight_ - 190, 160.0));
        settingsScroll_->setFixedHeight(std::min(room, settingsHeight));
    }
    emit preferredHeightChanged();
}

void MetronomePanel::refreshTempo() {
    const MetronomeSettings& settings = metronome_.settings();
    // A tempo going from 99 to 100 can need more width, so the layout is told before the repaint.
    number_->updateGeometry();
    number_->update();
    number_->setAccessibleName(QStringLiteral("%1 BPM").arg(settings.bpm.value()));
    metre_->setText(QStringLiteral("BPM · %1/%2")
                        .arg(settings.timeSignature.beats)
                        .arg(settings.timeSignature.unit));
    // No steadiness means there is nothing to say about the taps yet, so the tooltip explains the
    // button instead.
    const auto& steadiness = metronome_.tapSteadiness();
    tap_->setToolTip(!steadiness ? QStringLiteral("Tap along to set the tempo")
                     : *steadiness == TapTempo::Steadiness::steady
                         ? QStringLiteral("Tap tempo: your taps are steady")
                         : QStringLiteral("Tap tempo: your taps are uneven, keep going"));
    const bool playing = metronome_.isPlaying();
    play_->setToolTip(playing ? QStringLiteral("Stop the click (Ctrl+K)")
                              : QStringLiteral("Start the click (Ctrl+K)"));
    play_->setAccessibleName(playing ? QStringLiteral("Stop the click")
                                     : QStringLiteral("Start the click"));
    play_->update();
    // A changed setting can also change the height the settings view asks for.
    fitSettings();
}

void MetronomePanel::refreshSongRow() {
    auto* row = static_cast<SongRowButton*>(songRow_);
    const SongNode* song = openSong();
    const auto& pending = metronome_.pendingSong();
    const auto quoted = [](const std::string& title) {
        return QStringLiteral("“") + QString::fromStdString(title) + QStringLiteral("”");
    };
    // The offer decides which values the branches may use: switchToSong must come with a pending
    // song and saveToSong with an open one, since both are read without a check. Any other result
    // hides the row.
    const auto offered = ClickFollowsSong::offer(metronome_, song);
    if (offered == ClickFollowsSong::Offer::switchToSong) {
        // A pending song without a tempo of its own is shown with the current one.
        const auto bpm = pending->meta.bpm.value_or(metronome_.settings().bpm).value();
        row->set(quoted(pending->meta.title) + QStringLiteral(" is %1 BPM: switch to it").arg(bpm),
                 "arrow.triangle.2.circlepath");
        // The same row serves both offers, so the tooltip of an earlier save offer has to be
        // cleared.
        row->setToolTip({});
        row->setVisible(true);
    } else if (offered == ClickFollowsSong::Offer::saveToSong) {
        row->set(QStringLiteral("Save this tempo to ") + quoted(song->title()),
                 "square.and.arrow.down");
        row->setToolTip(
            QStringLiteral("Save this tempo, time signature, subdivision and accents to ") +
            quoted(song->title()));
        row->setVisible(true);
    } else {
        row->setVisible(false);
    }
    // Showing, hiding or rewording the row can change the panel's height.
    emit preferredHeightChanged();
}

void MetronomePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn in by half a point so that the border, 1 wide, lies wholly inside the widget. Outside
    // the rounded corners nothing is painted, and the translucent background shows through.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor border = PageAccent::of(this);
    border.setAlphaF(0.35f);
    p.setPen(QPen(border, 1));
    p.setBrush(Color::surface());
    p.drawRoundedRect(card, 22, 22);
}

void MetronomePanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closes through the model, as the circle does, so both share one open state. Returning
        // here keeps the key from going on to the parent.
        metronome_.setPanelOpen(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace cadrillo
