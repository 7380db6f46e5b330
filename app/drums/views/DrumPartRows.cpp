// The patterns row and the chain row of the drum part page.

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/drums/DrumsModel.h"
#include "app/drums/views/DrumPartView.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/MenuText.h"
#include "app/kit/PageAccent.h"

namespace cadrillo {

namespace {

QString qText(const std::string& s) {
    return QString::fromStdString(s);
}

// Tall enough for the chips and their padding.
constexpr int rowHeight = 40;

// Puts a row in a frameless scroll area of fixed height with both scroll bars off, so a long list
// of chips does not force the page wider. The resizable setting stretches the row when there is
// room to spare. The area takes ownership of the row, and the column's layout takes the area.
QWidget* scrollingRow(QBoxLayout* column, QWidget* row) {
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    area->setFixedHeight(rowHeight);
    area->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    area->setWidget(row);
    column->addWidget(area);
    return area;
}

QLabel* rowLabel(const QString& text) {
    auto* label = new QLabel(text);
    label->setFont(systemFont(12, QFont::DemiBold));
    Color::setTextColor(label, Color::mutedInk());
    return label;
}

// Later, since the chip whose menu made the change may still be on the stack.
void clearChips(QWidget* holder) {
    // The search returns its own list, so detaching chips inside the loop does not upset it. They
    // are detached at once because deleteLater() waits for the event loop; until then the next
    // clear would still find the old chips in the holder.
    for (QToolButton* chip : holder->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        holder->layout()->removeWidget(chip);
        chip->hide();
        chip->setParent(nullptr);
        chip->deleteLater();
    }
}

// Reads the layout rather than the child list, so the chips come back in the order shown. Items
// without a tool button give a null cast and are skipped.
std::vector<QToolButton*> chipsOf(const QWidget* holder) {
    std::vector<QToolButton*> out;
    const auto* layout = holder->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* chip = qobject_cast<QToolButton*>(layout->itemAt(i)->widget()))
            out.push_back(chip);
    return out;
}

}  // namespace

// Builds the fixed frame of both rows once; the chips come from updateRows(). Everything sits in
// rows_, so refresh() can hide both rows with one call when the machine has regions.
void DrumPartView::buildRows(QBoxLayout* column) {
    rows_ = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(14);
    column->addWidget(rows_);

    auto* patterns = new QWidget;
    auto* patternsRow = new QHBoxLayout(patterns);
    patternsRow->setContentsMargins(0, 0, 0, 0);
    patternsRow->setSpacing(8);
    patternsRow->addWidget(rowLabel(QStringLiteral("Patterns")));
    // The chips get a holder of their own because clearChips() removes each direct QToolButton
    // child. In the row itself that would take the "+" button too.
    patternChips_ = new QWidget;
    auto* chipRow = new QHBoxLayout(patternChips_);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    patternsRow->addWidget(patternChips_);
    newPattern_ = new QToolButton;
    newPattern_->setText(QStringLiteral("+"));
    newPattern_->setToolTip(QStringLiteral("A new empty pattern"));
    connect(newPattern_, &QToolButton::clicked, this, [this] {
        std::string made;
        // The callback writes the new pattern's name into made. If made stays empty, the selection
        // stays where it was.
        environment_.drums->change(part_, song_, "New Pattern",
                                   [&](DrumMachine& m) { made = m.addPattern(1); });
        if (!made.empty()) environment_.drums->selectPattern(part_.id, made);
    });
    patternsRow->addWidget(newPattern_);
    patternsRow->addStretch(1);
    scrollingRow(rowsColumn, patterns);

    auto* chain = new QWidget;
    auto* chainRow = new QHBoxLayout(chain);
    chainRow->setContentsMargins(0, 0, 0, 0);
    chainRow->setSpacing(6);
    chainRow->addWidget(rowLabel(QStringLiteral("Chain")));
    chainChips_ = new QWidget;
    auto* chainChipRow = new QHBoxLayout(chainChips_);
    chainChipRow->setContentsMargins(0, 0, 0, 0);
    chainChipRow->setSpacing(6);
    chainRow->addWidget(chainChips_);
    addToChain_ = new QToolButton;
    addToChain_->setText(QStringLiteral("+"));
    addToChain_->setToolTip(QStringLiteral("Add a pattern to the end of the chain"));
    addToChain_->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(addToChain_);
    addToChain_->setMenu(new QMenu(addToChain_));
    chainRow->addWidget(addToChain_);
    chainLength_ = new QLabel;
    chainLength_->setFont(Font::text(Font::label));
    Color::setTextColor(chainLength_, Color::mutedInk());
    chainRow->addWidget(chainLength_);
    chainRow->addStretch(1);
    scrollingRow(rowsColumn, chain);
}

std::vector<QToolButton*> DrumPartView::patternChips() const {
    return chipsOf(patternChips_);
}

std::vector<QToolButton*> DrumPartView::chainChips() const {
    return chipsOf(chainChips_);
}

// Rebuilds both chip rows and the add menu instead of patching them. refresh() passes a reference
// to its local copy, so the handlers, which run later, capture names by value and must not hold on
// to machine or its patterns.
void DrumPartView::updateRows(const DrumMachine& machine) {
    const std::string shown = shownPattern();
    const QColor accent = PageAccent::of(this);

    clearChips(patternChips_);
    for (const DrumPattern& pattern : machine.patterns) {
        auto* chip = new QToolButton;
        const std::string name = pattern.name;
        chip->setText(MenuText::asIs(name));
        chip->setAccessibleName(QStringLiteral("Pattern ") + qText(name));
        chip->setFont(Font::text(Font::callout, Font::bold));
        chip->setPopupMode(QToolButton::MenuButtonPopup);
        const bool selected = name == shown;
        chip->setStyleSheet(
            QStringLiteral("QToolButton { padding: 6px 12px; border-radius: 12px; "
                           "background: %1; color: %2; }")
                .arg((selected ? accent : Color::surface()).name(QColor::HexArgb),
                     (selected ? Color::ground() : Color::ink()).name(QColor::HexArgb)));
        auto* menu = new QMenu(chip);
        connect(menu->addAction(QStringLiteral("Rename…")), &QAction::triggered, this,
                [this, name] { askRename(name); });
        connect(
            menu->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this, [this, name] {
                // Stays empty when duplicatePattern() gives no name or the callback does not run,
                // and then the pattern on show stays as it is.
                std::optional<std::string> copy;
                environment_.drums->change(part_, song_, "Duplicate Pattern", [&](DrumMachine& m) {
                    copy = m.duplicatePattern(name);
                });
                if (copy) environment_.drums->selectPattern(part_.id, *copy);
            });
        connect(menu->addAction(QStringLiteral("Add to Chain")), &QAction::triggered, this,
                [this, name] {
                    // The chain holds names, not patterns, so one pattern can stand in it several
                    // times: A, B becomes A, B, A after adding A.
                    environment_.drums->change(part_, song_, "Add to Chain",
                                               [&](DrumMachine& m) { m.chain.push_back(name); });
                });
        menu->addSeparator();
        QAction* remove = menu->addAction(QStringLiteral("Delete Pattern"));
        // The last pattern can't be deleted from here: with one pattern the entry is disabled,
        // with two it works.
        remove->setEnabled(machine.patterns.size() >= 2);
        connect(remove, &QAction::triggered, this, [this, name] {
            environment_.drums->change(part_, song_, "Delete Pattern",
                                       [&](DrumMachine& m) { m.deletePattern(name); });
        });
        chip->setMenu(menu);
        connect(chip, &QToolButton::clicked, this,
                [this, name] { environment_.drums->selectPattern(part_.id, name); });
        patternChips_->layout()->addWidget(chip);
    }

    clearChips(chainChips_);
    const auto count = static_cast<std::int64_t>(machine.chain.size());
    // Chain entries are addressed by index, as the same name may occur more than once. The
    // handlers keep the index they were built with, which fits only until the chain changes, so
    // the row has to be rebuilt after a change.
    for (std::int64_t index = 0; index < count; ++index) {
        const std::string name = machine.chain[static_cast<std::size_t>(index)];
        // An entry can name a pattern the machine does not have. Its chip stays, with a fainter
        // outline and muted text, and a click on it does nothing, but its menu can still move or
        // remove it.
        const bool exists = machine.pattern(name) != nullptr;
        auto* chip = new QToolButton;
        chip->setText(MenuText::asIs(name));
        chip->setFont(Font::text(Font::body, Font::bold));
        chip->setPopupMode(QToolButton::MenuButtonPopup);
        // The alpha tells whether the pattern exists. The style sheet below takes the colour as
        // HexArgb because the plain name() form leaves the alpha out.
        QColor outline = accent;
        outline.setAlphaF(exists ? 0.7f : 0.2f);
        chip->setStyleSheet(
            QStringLiteral("QToolButton { padding: 5px 10px; border-radius: 6px; "
                           "border: 1px solid %1; color: %2; }")
                .arg(outline.name(QColor::HexArgb),
                     (exists ? Color::ink() : Color::mutedInk()).name(QColor::HexArgb)));
        auto* menu = new QMenu(chip);
        QAction* left = menu->addAction(QStringLiteral("Move Left"));
        left->setEnabled(index > 0);
        connect(left, &QAction::triggered, this, [this, index] {
            environment_.drums->moveInChain(part_, song_, "Move in Chain", index, -1);
        });
        QAction* right = menu->addAction(QStringLiteral("Move Right"));
        // With three entries, index 0 has no Move Left, and index 2 has no Move Right since 2 + 1
        // < 3 is false. This keeps a move of -1 or +1 inside the chain.
        right->setEnabled(index + 1 < count);
        connect(right, &QAction::triggered, this, [this, index] {
            environment_.drums->moveInChain(part_, song_, "Move in Chain", index, 1);
        });
        connect(menu->addAction(QStringLiteral("Remove")), &QAction::triggered, this,
                [this, index] {
                    environment_.drums->removeFromChain(part_, song_, "Remove from Chain", index);
                });
        chip->setMenu(menu);
        connect(chip, &QToolButton::clicked, this, [this, name, exists] {
            if (exists) environment_.drums->selectPattern(part_.id, name);
        });
        chainChips_->layout()->addWidget(chip);
    }

    QMenu* add = addToChain_->menu();
    // Clearing deletes the actions the menu owns, and their connections with them, so repeated
    // updates do not pile up entries.
    add->clear();
    for (const DrumPattern& pattern : machine.patterns) {
        const std::string name = pattern.name;
        connect(add->addAction(MenuText::asIs(name)), &QAction::triggered, this, [this, name] {
            environment_.drums->change(part_, song_, "Add to Chain",
                                       [&](DrumMachine& m) { m.chain.push_back(name); });
        });
    }
    const std::int64_t bars = machine.bars();
    chainLength_->setText(QStringLiteral("· %1 %2").arg(bars).arg(bars == 1 ? "bar" : "bars"));
}

// Made when first asked for: most opens of the page never rename.
void DrumPartView::buildRenameDialog() {
    // Built once, owned by the page and reused. The Rename button calls rename() and not the
    // dialog's accept(), since the edit has to happen before the dialog closes; rename() closes it
    // itself.
    renameDialog_ = new QDialog(this);
    renameDialog_->setWindowTitle(QStringLiteral("Rename Pattern"));
    auto* dialogColumn = new QVBoxLayout(renameDialog_);
    dialogColumn->addWidget(new QLabel(QStringLiteral("Rename Pattern")));
    newPatternName_ = new QLineEdit;
    newPatternName_->setPlaceholderText(QStringLiteral("Name (no spaces)"));
    dialogColumn->addWidget(newPatternName_);
    auto* buttons = new QDialogButtonBox;
    QPushButton* renameButton =
        buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    dialogColumn->addWidget(buttons);
    connect(renameButton, &QPushButton::clicked, this, &DrumPartView::rename);
    connect(buttons, &QDialogButtonBox::rejected, renameDialog_, &QDialog::reject);
    // finished follows accept and reject alike, so renamingPattern_ is cleared whichever way the
    // dialog closes.
    connect(renameDialog_, &QDialog::finished, this, [this] { renamingPattern_.reset(); });
}

// open() returns at once, so the pattern is remembered here and the work goes on in rename() when
// the button is pressed.
void DrumPartView::askRename(const std::string& pattern) {
    if (!renameDialog_) buildRenameDialog();
    newPatternName_->setText(qText(pattern));
    renamingPattern_ = pattern;
    renameDialog_->open();
}

void DrumPartView::rename() {
    if (!renamingPattern_) return;
    const std::string old = *renamingPattern_;
    // The edit gets the text as typed, while the lookup further down uses the trimmed text: after
    // typing "Fill " with a trailing space it looks for "Fill".
    const std::string typed = newPatternName_->text().toStdString();
    environment_.drums->change(part_, song_, "Rename Pattern",
                               [&](DrumMachine& m) { m.renamePattern(old, typed); });
    // The typed name, once it names a pattern (also another one the rename refused).
    const QString trimmed = newPatternName_->text().trimmed();
    // The machine is read again so that the lookup sees the result of the edit. Without a machine
    // or a pattern of that name the selection is left alone; the dialog closes in either case.
    if (const auto grid = environment_.drums->machine(part_, song_);
        grid && grid->machine.pattern(trimmed.toStdString()))
        environment_.drums->selectPattern(part_.id, trimmed.toStdString());
    renameDialog_->accept();
}

}  // namespace cadrillo
