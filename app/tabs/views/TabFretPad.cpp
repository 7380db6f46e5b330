/*
 * Builds the keypad from a table of rows and sends the command stored with a key to one callback
 * when that key is clicked. The constructor fills the table, turns its entries into Key widgets
 * and keeps them by row in keys_, which key() searches. Undo and redo are then found again by
 * accessible name, so those names tie the table to setCanUndo and setCanRedo. A Key paints itself
 * whole: the frame, a fill that depends on its state, then a symbol or its text.
 */
#include "app/tabs/views/TabFretPad.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolIcons.h"

namespace cadrillo {

// The symbol name is kept as a bare pointer, so its characters must outlive the key; the table
// below passes string literals.
TabFretPad::Key::Key(const QString& label, const char* symbol, double size, bool strong,
                     QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), size_(size), strong_(strong) {
    setText(label);
    setMinimumHeight(keyHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without a focus policy, a tap on the pad leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void TabFretPad::Key::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    QPainterPath frame;
    frame.addRoundedRect(QRectF(rect()), 8, 8);
    QColor fill = Color::cardFill();
    // Strong keys get a denser fill, capped at opaque: an alpha of 0.5 becomes 0.8, and 0.7 stops
    // at 1.
    if (strong_) fill.setAlphaF(std::min(1.0f, fill.alphaF() * 1.6f));
    // The pressed fill replaces the card fill, so strong and plain keys look alike while held,
    // apart from their ink.
    if (isDown()) {
        fill = PageAccent::of(this);
        fill.setAlphaF(0.35f);
    }
    painter.fillPath(frame, fill);
    const QColor ink = Color::inkTone(strong_ ? 1.0 : 0.85);
    if (symbol_) {
        const QPixmap picture = SymbolIcons::symbol(symbol_, size_, ink, devicePixelRatioF());
        // The pixmap is rendered for the screen's pixel ratio, so centring has to use its size in
        // logical units.
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawPixmap(QPointF(width() - size.width(), height() - size.height()) / 2, picture);
        return;
    }
    painter.setFont(Font::text(size_, Font::bold));
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

TabFretPad::TabFretPad(std::function<void(const TabCommand&)> run, QWidget* parent)
    : QWidget(parent), run_(std::move(run)) {
    using Kind = TabCommand::Kind;
    struct PadKey {
        QString label;
        const char* symbol;
        double size;
        QString spoken;
        TabCommand command;
    };
    std::vector<std::vector<PadKey>> rows(2);
    // Zero comes last, so the first row reads 1 to 5 and the second 6, 7, 8, 9, 0.
    for (int digit : {1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
        rows[digit >= 1 && digit <= 5 ? 0 : 1].push_back({QString::number(digit), nullptr, 22,
                                                          QStringLiteral("Fret %1").arg(digit),
                                                          TabCommand::digit(digit)});
    rows.push_back(
        {{{}, "chevron.left", 16, QStringLiteral("Previous beat"), TabCommand::of(Kind::left)},
         {{}, "chevron.up", 16, QStringLiteral("String above"), TabCommand::of(Kind::up)},
         {{}, "chevron.down", 16, QStringLiteral("String below"), TabCommand::of(Kind::down)},
         {{},
          "chevron.right",
          16,
          QStringLiteral("Next beat (adds one at the end)"),
          TabCommand::of(Kind::right)},
         {{}, "delete.left", 18, QStringLiteral("Delete"), TabCommand::of(Kind::remove)}});
    rows.push_back(
        {{{}, "minus", 14, QStringLiteral("Shorter"), TabCommand::of(Kind::shorter)},
         {{}, "plus", 14, QStringLiteral("Longer"), TabCommand::of(Kind::longer)},
         {{}, "circle.fill", 8, QStringLiteral("Dotted"), TabCommand::of(Kind::dot)},
         {QStringLiteral("3"), nullptr, 17, QStringLiteral("Triplet"),
          TabCommand::of(Kind::triplet)},
         {QStringLiteral("R"), nullptr, 17, QStringLiteral("Rest"), TabCommand::of(Kind::rest)}});
    rows.push_back(
        {{QStringLiteral("Tie"), nullptr, 17, QStringLiteral("Tie to the note before"),
          TabCommand::of(Kind::tie)},
         {{}, "arrow.uturn.backward", 18, QStringLiteral("Undo"), TabCommand::of(Kind::undo)},
         {{}, "arrow.uturn.forward", 18, QStringLiteral("Redo"), TabCommand::of(Kind::redo)},
         {{},
          "playpause.fill",
          20,
          QStringLiteral("Play or stop"),
          TabCommand::of(Kind::playStop)}});
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        auto* line = new QHBoxLayout;
        line->setSpacing(spacing);
        keys_.emplace_back();
        for (const PadKey& pad : rows[r]) {
            // The first two rows, the digits, are the strong ones.
            auto* key = new Key(pad.label, pad.symbol, pad.size, r < 2, this);
            key->setAccessibleName(pad.spoken);
            // The command is copied into the handler because the table is gone once the
            // constructor returns.
            connect(key, &QAbstractButton::clicked, this,
                    [this, command = pad.command] { run_(command); });
            line->addWidget(key);
            keys_.back().push_back(key);
        }
        column->addLayout(line);
    }
    // These names must match the table's spoken names exactly; otherwise key() returns null and
    // the two calls below have nothing to enable.
    undo_ = key(QStringLiteral("Undo"));
    redo_ = key(QStringLiteral("Redo"));
    // Both keys start disabled until the owner reports a step to undo or redo.
    setCanUndo(false);
    setCanRedo(false);
}

TabFretPad::Key* TabFretPad::key(const QString& spokenName) const {
    for (const auto& row : keys_)
        for (Key* key : row)
            if (key->accessibleName() == spokenName) return key;
    return nullptr;
}

void TabFretPad::setCanUndo(bool can) {
    undo_->setEnabled(can);
}

void TabFretPad::setCanRedo(bool can) {
    redo_->setEnabled(can);
}

}  // namespace cadrillo
