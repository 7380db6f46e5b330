/*
 * Fills a menu with the snapping choices and keeps a clickable list of the undo history. A menu
 * item's handler writes straight to roll.snap(), and a click in the list asks the host's history
 * to go to that step. The menu's marks are read once, while it is filled, so a menu shown after a
 * change must be filled again. The list follows by itself: the host's historyChanged runs
 * rebuild(), which turns rows() into fresh buttons.
 */
#include "app/roll/views/RollHeaderMenus.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/MenuText.h"
#include "app/kit/SymbolIcons.h"
#include "app/roll/RollController.h"

namespace cadrillo {

namespace RollSnapItems {

// The tolerance lets a computed step match entries such as 1.0 / 3, which have no exact double.
// The closest two steps, 1/48 and 1/64, lie about 0.02 apart, so at most one entry matches. A step
// off the table, such as 0.75, gives null.
const Division* division(double step) {
    for (const Division& entry : divisions)
        if (std::abs(entry.step - step) < 1e-9) return &entry;
    return nullptr;
}

void fill(QMenu& menu, RollController& roll, bool nudge) {
    QAction* snap = menu.addAction(QStringLiteral("Snap to Grid (Ctrl+G)"));
    snap->setCheckable(true);
    // Set before the connection, so that showing the present state does not write it back through
    // setSnapOn().
    snap->setChecked(roll.snap().snapOn());
    QObject::connect(snap, &QAction::toggled, &roll,
                     [&roll](bool on) { roll.snap().setSnapOn(on); });
    menu.addSeparator();
    const QIcon check = SymbolIcons::icon("checkmark", 12, Color::ink());
    for (const RollSnapMode mode :
         {RollSnapMode::smart, RollSnapMode::bar, RollSnapMode::beat, RollSnapMode::ticks}) {
        const auto name = title(mode);
        QAction* item = menu.addAction(QString::fromUtf8(name.data(), qsizetype(name.size())));
        if (roll.snap().snapMode() == mode) item->setIcon(check);
        QObject::connect(item, &QAction::triggered, &roll, [&roll, mode] {
            roll.snap().setSnapMode(mode);
            // Choosing a mode while snapping is off also switches it on.
            roll.snap().setSnapOn(true);
        });
    }
    menu.addSeparator();
    for (const Division& entry : divisions) {
        QAction* item = menu.addAction(QString::fromLatin1(entry.title));
        // In another mode no division is marked, even when the stored step equals one of them.
        if (roll.snap().snapMode() == RollSnapMode::division &&
            std::abs(roll.snap().step() - entry.step) < 1e-9)
            item->setIcon(check);
        const double step = entry.step;
        QObject::connect(item, &QAction::triggered, &roll, [&roll, step] {
            roll.snap().setStep(step);
            roll.snap().setSnapMode(RollSnapMode::division);
            roll.snap().setSnapOn(true);
        });
    }
    menu.addSeparator();
    QAction* relative = menu.addAction(QStringLiteral("Snap Notes to Relative Value"));
    relative->setCheckable(true);
    relative->setChecked(roll.snap().relativeSnap());
    QObject::connect(relative, &QAction::toggled, &roll,
                     [&roll](bool on) { roll.snap().setRelativeSnap(on); });
    if (!nudge) return;
    menu.addSeparator();
    QMenu* picker = menu.addMenu(QStringLiteral("Nudge Value"));
    // Exclusive by default, so checking one value unchecks the one before; the picker owns the
    // group.
    auto* group = new QActionGroup(picker);
    for (const RollNudgeValue value : {RollNudgeValue::bar, RollNudgeValue::beat,
                                       RollNudgeValue::division, RollNudgeValue::tick}) {
        const auto name = title(value);
        QAction* item = picker->addAction(QString::fromUtf8(name.data(), qsizetype(name.size())));
        item->setCheckable(true);
        item->setChecked(roll.snap().nudgeValue() == value);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, &roll,
                         [&roll, value] { roll.snap().setNudgeValue(value); });
    }
}

}  // namespace RollSnapItems

RollHistoryList::RollHistoryList(RollController& roll, QWidget* parent)
    : QWidget(parent), roll_(roll) {
    setFixedWidth(240 - 24);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("Undo history"), this);
    title->setFont(systemFont(12, QFont::DemiBold));
    Color::setTextColor(title, Color::mutedInk());
    layout->addWidget(title);
    layout->addSpacing(6);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(320);
    rowsBox_ = new QWidget(scroll);
    auto* rows = new QVBoxLayout(rowsBox_);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    // The box has its layout by now, which the scroll area needs in order to size it as rows come
    // and go.
    scroll->setWidget(rowsBox_);
    layout->addWidget(scroll);
    connect(&roll_.host(), &RollHost::historyChanged, this, &RollHistoryList::rebuild);
    rebuild();
}

// The number of entries not undone serves as the current position, which holds as long as the
// undone ones come last. With three entries, the last one undone, applied is 2: the second entry
// is current and the third is undone. A history that gives no names yields "Opened" alone, as
// current.
std::vector<RollHistoryList::Row> RollHistoryList::rows() const {
    const auto& names = roll_.host().history().historyNames();
    std::vector<RollHistory::HistoryName> entries =
        names.value_or(std::vector<RollHistory::HistoryName>{});
    std::size_t applied = 0;
    for (const auto& entry : entries)
        if (!entry.undone) ++applied;
    std::vector<Row> out{{QStringLiteral("Opened"), applied == 0, false}};
    for (std::size_t i = 0; i < entries.size(); ++i)
        out.push_back(
            {QString::fromStdString(entries[i].name), applied == i + 1, entries[i].undone});
    return out;
}

// Null outside the list. A button is good only until the next rebuild(), which replaces them.
QToolButton* RollHistoryList::rowButton(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < buttons_.size()
               ? buttons_[static_cast<std::size_t>(index)]
               : nullptr;
}

void RollHistoryList::rebuild() {
    auto* layout = static_cast<QVBoxLayout*>(rowsBox_->layout());
    // A row's click rebuilds the list from inside that row's signal: rows go later.
    for (QToolButton* button : buttons_) {
        // Deletion waits for the event loop; hiding keeps the old rows from showing among the new
        // ones until then.
        button->hide();
        button->deleteLater();
    }
    buttons_.clear();
    // Deletes the layout items, not the buttons in them. The stretch of the last rebuild goes too,
    // or stretches would pile up above the new rows.
    while (layout->count() > 0)
        delete layout->takeAt(0);
    const std::vector<Row> rows = this->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        auto* button = new QToolButton(rowsBox_);
        button->setText(MenuText::asIs(row.name));
        // Every row keeps the checkmark's room, so the names line up.
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Puts the icon to the right of the name.
        button->setLayoutDirection(Qt::RightToLeft);
        button->setIcon(SymbolIcons::icon("checkmark", 10,
                                          row.current ? Color::ink() : QColor(Qt::transparent)));
        button->setFont(
            Font::text(Font::label, row.current ? Font::Weight::bold : Font::Weight::regular));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        const QColor ink = row.undone ? Color::mutedInk() : Color::ink();
        // HexArgb keeps the ink's alpha, which the plain colour name would drop.
        button->setStyleSheet(
            QStringLiteral("QToolButton { color: %1; text-align: left; padding: 4px 8px;"
                           " border-radius: 5px; background: %2; }")
                .arg(ink.name(QColor::HexArgb), row.current ? QStringLiteral("rgba(255,255,255,26)")
                                                            : QStringLiteral("transparent")));
        // The row index doubles as the history position: 0 is "Opened", and 2 is the state with
        // two entries applied, as counted in rows().
        const auto position = static_cast<std::int64_t>(i);
        connect(button, &QToolButton::clicked, this,
                [this, position] { roll_.host().history().goToHistoryEntry(position); });
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    layout->addStretch();
}

}  // namespace cadrillo
