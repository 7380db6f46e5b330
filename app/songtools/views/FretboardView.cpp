/*
 * Draws the chord grid and turns clicks, tooltips and accessibility requests into marks and frets
 * of a string. Each of these asks layout(), which computes the geometry anew from the current
 * builder, so what is drawn and what is hit agree. Mouse clicks and accessible actions both end in
 * press(), which replaces the builder, repaints and signals the change; setBuilder() replaces it
 * without a signal. The accessible cells hold just an index and look up their row whenever they
 * are asked.
 */
#include "app/songtools/views/FretboardView.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

#include <cmath>
#include <map>
#include <optional>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/songtools/FretboardLayout.h"

namespace cadrillo {

namespace {

// Cells are numbered row by row with this stride. With 15 frets it is 16, so index 35 is row 35 /
// 16 = 2 and fret 35 % 16 = 3, while index 32 is the mark of that row.
constexpr int cellsPerRow = FretboardLayout::fretCount + 1;  // the mark, then the frets

// One mark or fret cell: a button with its label, its help and a press action.
class CellAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    CellAccessible(FretboardView* view, int index) : view_(view), index_(index) {}

    // A cell turns invalid when the view is gone or the builder now has too few strings for its
    // row.
    bool isValid() const override { return row().has_value(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }
    void setText(QAccessible::Text, const QString&) override {}

    QString text(QAccessible::Text which) const override {
        const auto found = row();
        if (!found) return {};
        const int fret = index_ % cellsPerRow;
        if (which == QAccessible::Name)
            return fret == 0
                       ? FretboardLayout::markLabel(found->string, found->mark)
                       : FretboardLayout::cellLabel(found->string, fret, found->dotFret == fret);
        if (which == QAccessible::Help && fret == 0) return FretboardLayout::markHelp();
        return {};
    }

    QRect rect() const override {
        const auto found = row();
        if (!found) return {};
        const int fret = index_ % cellsPerRow;
        // The fret cells count from zero and the frets from one, so fret 1 is cells[0]; fret 0
        // never gets here as an index, because it takes the mark's box.
        const QRect box =
            (fret == 0 ? found->markBox : found->cells[static_cast<std::size_t>(fret - 1)])
                .toAlignedRect();
        // Accessibility works in screen coordinates, while the layout's boxes are relative to the
        // view.
        return {view_->mapToGlobal(box.topLeft()), box.size()};
    }

    // Qt finds the press action only through this cast. The result is a void pointer, so the
    // static_cast is needed to point it at the second base class.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    // Does nothing for another action name or a cell without a row. The string comes from the row,
    // as its number need not be the row's position.
    void doAction(const QString& name) override {
        if (const auto found = row(); found && name == pressAction())
            view_->press(found->string, index_ % cellsPerRow);
    }

  private:
    // Finds the cell's row in a fresh layout, or nothing when the view is destroyed or the row is
    // past the end. It returns a copy because the layout ends with this call.
    std::optional<FretboardLayout::Row> row() const {
        if (!view_) return std::nullopt;
        const FretboardLayout layout = view_->layout();
        const auto at = static_cast<std::size_t>(index_ / cellsPerRow);
        if (at >= layout.rows.size()) return std::nullopt;
        return layout.rows[at];
    }

    QPointer<FretboardView> view_;
    int index_;
};

// Offers the cells as children of the view. They are created when first asked for and registered
// with Qt, and cells_ keeps their ids so that the same index gives the same object again.
class FretboardAccessible : public QAccessibleWidget {
  public:
    explicit FretboardAccessible(FretboardView* view)
        : QAccessibleWidget(view, QAccessible::Grouping) {}
    // The registered cells live in Qt's registry, not in the map, so they have to be removed there
    // by id.
    ~FretboardAccessible() override {
        for (const auto& [index, id] : cells_)
            QAccessible::deleteAccessibleInterface(id);
    }

    // Six strings with 15 frets give 6 * 16 = 96 children.
    int childCount() const override {
        return static_cast<int>(view()->builder().frets.size()) * cellsPerRow;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        auto found = cells_.find(index);
        if (found == cells_.end()) {
            auto* cell = new CellAccessible(view(), index);
            found = cells_.emplace(index, QAccessible::registerAccessibleInterface(cell)).first;
        }
        return QAccessible::accessibleInterface(found->second);
    }
    // Searching the created cells is enough: a cell that child() has handed out is in the map.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : cells_)
            if (QAccessible::accessibleInterface(id) == child) return index;
        return -1;
    }
    // The click names a string, but children count by row, so the row showing that string is
    // searched first. With 15 frets, row 1 gives 16 for its mark and 16 + 3 = 19 for fret 3.
    QAccessibleInterface* childAt(int x, int y) const override {
        const auto click = view()->layout().clickAt(view()->mapFromGlobal(QPoint(x, y)));
        if (!click) return nullptr;
        const FretboardLayout layout = view()->layout();
        for (std::size_t r = 0; r < layout.rows.size(); ++r)
            if (layout.rows[r].string == click->string)
                return child(static_cast<int>(r) * cellsPerRow +
                             (click->kind == FretboardLayout::Click::Kind::mark ? 0 : click->fret));
        return nullptr;
    }

  private:
    FretboardView* view() const { return static_cast<FretboardView*>(widget()); }

    mutable std::map<int, QAccessible::Id> cells_;
};

// Returning null for other classes leaves them to Qt's remaining factories.
QAccessibleInterface* accessibleFretboard(const QString& className, QObject* object) {
    if (className == QLatin1String("cadrillo::FretboardView") && object && object->isWidgetType())
        return new FretboardAccessible(static_cast<FretboardView*>(object));
    return nullptr;
}

}  // namespace

FretboardView::FretboardView(ChordBuilder builder, double cellWidth, double rowHeight,
                             std::set<int> markerFrets, QWidget* parent)
    : QWidget(parent),
      builder_(std::move(builder)),
      cellWidth_(cellWidth),
      rowHeight_(rowHeight),
      markerFrets_(std::move(markerFrets)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    Color::followTone(this);
    // The static variable makes the installation run once, with the first view, however many
    // follow; the comma expression only supplies a value to initialise it with.
    [[maybe_unused]] static const bool accessible =
        (QAccessible::installFactory(accessibleFretboard), true);
}

// Emits nothing, so an owner can answer builderChanged by calling this without starting a loop.
// The string counts are compared first, because the move overwrites the old builder.
void FretboardView::setBuilder(ChordBuilder builder) {
    const bool resized = builder.frets.size() != builder_.frets.size();
    builder_ = std::move(builder);
    if (resized) updateGeometry();
    update();
}

FretboardLayout FretboardView::layout() const {
    return FretboardLayout::make(builder_, cellWidth_, rowHeight_, markerFrets_);
}

QSize FretboardView::sizeHint() const {
    const QSizeF size = layout().size;
    // Rounded up so that a fractional layout is not cut off: a width of 412.2 becomes 413.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

// Only the marks have a help text. Anywhere else a tip still showing is hidden, and the event
// counts as handled either way.
bool FretboardView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto click = layout().clickAt(help->pos());
        if (click && click->kind == FretboardLayout::Click::Kind::mark)
            QToolTip::showText(help->globalPos(), FretboardLayout::markHelp(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Fret 0 stands for the mark. The builder is already replaced when the signal goes out, so a
// receiver that asks builder() sees the new one.
void FretboardView::press(int string, int fret) {
    const FretboardLayout::Click click{
        fret == 0 ? FretboardLayout::Click::Kind::mark : FretboardLayout::Click::Kind::fret, string,
        fret};
    builder_ = FretboardLayout::clicked(builder_, click);
    update();
    emit builderChanged(builder_);
}

void FretboardView::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->position();
}

void FretboardView::mouseReleaseEvent(QMouseEvent* event) {
    // Like a button: the click counts where it was pressed and released on the same target.
    const FretboardLayout current = layout();
    // Both points are tested against the same layout. Pressing on fret 3 and releasing on fret 4
    // gives two different targets and changes nothing, as does a release outside every target.
    const auto click = current.clickAt(event->position());
    if (event->button() != Qt::LeftButton || !click || current.clickAt(pressed_) != click) return;
    press(click->string, click->kind == FretboardLayout::Click::Kind::mark ? 0 : click->fret);
}

void FretboardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const FretboardLayout layout = this->layout();
    const QColor ink = Color::ink();
    const QColor muted = Color::mutedInk();
    const QColor accent = PageAccent::of(this);

    QPainterPath ground;
    ground.addRoundedRect(QRectF(QPointF(0, 0), layout.size), 8, 8);
    painter.fillPath(ground, Color::surface());

    QColor stringInk = muted;
    stringInk.setAlphaF(0.7f);
    QColor wireInk = muted;
    wireInk.setAlphaF(0.35f);
    const QFont nameFont = Font::text(Font::label);
    const QFont markFont = Font::text(Font::heading, Font::bold);
    for (const FretboardLayout::Row& row : layout.rows) {
        painter.setFont(nameFont);
        painter.setPen(muted);
        painter.drawText(row.nameBox, Qt::AlignRight | Qt::AlignVCenter, row.name);
        if (row.mark != FretboardLayout::Mark::none) {
            const bool open = row.mark == FretboardLayout::Mark::open;
            painter.setFont(markFont);
            painter.setPen(open ? accent : muted);
            painter.drawText(row.markBox, Qt::AlignCenter,
                             open ? QStringLiteral("o") : QStringLiteral("x"));
        }
        // The nut takes the accent colour when the layout has a capo bar.
        painter.fillRect(row.nut, layout.capoBar ? accent : ink);
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            const QRectF& cell = row.cells[i];
            // The string is a line one unit high through the cell's middle: a cell from 60 to 90
            // has its centre at 75, so the line runs from 74.5 to 75.5.
            painter.fillRect(QRectF(cell.left(), cell.center().y() - 0.5, cell.width(), 1),
                             stringInk);
            painter.fillRect(QRectF(cell.right() - 1, cell.top(), 1, cell.height()), wireInk);
            // Index i holds fret i + 1, so a dot on fret 3 is drawn at i = 2. It comes after the
            // string and the wire in order to cover them.
            if (row.dotFret == static_cast<int>(i) + 1) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(accent);
                painter.drawEllipse(cell.center(), FretboardLayout::dotSide / 2,
                                    FretboardLayout::dotSide / 2);
            }
        }
    }
    if (layout.capoLabel) {
        painter.setFont(Font::text(Font::footnote, Font::bold));
        painter.setPen(accent);
        painter.drawText(layout.capoLabel->box, Qt::AlignCenter | Qt::TextSingleLine,
                         layout.capoLabel->text);
    }
    painter.setFont(Font::text(Font::caption));
    // The pen has to be set again, since drawing a dot leaves the painter without one.
    painter.setPen(muted);
    for (const FretboardLayout::FooterLabel& number : layout.fretNumbers)
        painter.drawText(number.box, Qt::AlignCenter, number.text);
}

}  // namespace cadrillo
