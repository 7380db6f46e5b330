/*
 * Runs the dialog where a chord is placed on a fretboard, named and saved. A change on the
 * fretboard reaches setBuilder, which stores it, fills in the name while automatic naming is on,
 * and has showDerived rebuild the notes, intervals and name buttons. Typing a name or picking a
 * button turns automatic naming off, and emptying the field turns it on again. Saving passes the
 * name to the callback, with a shape only if the builder differs from the one the dialog opened
 * with.
 */
#include "app/songtools/views/ChordBuilderSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/songtools/views/FretboardView.h"
#include "core/text/Unicode.h"

namespace cadrillo {

namespace {

// An empty list shows a dash, so that the row keeps something to read.
QString joined(const std::vector<std::string>& parts) {
    if (parts.empty()) return QStringLiteral("—");
    QStringList list;
    for (const auto& part : parts)
        list << QString::fromStdString(part);
    return list.join(QStringLiteral("  "));
}

QLabel* rowLabel(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPointSizeF(13);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    Color::followTone(label, [label] { Color::setTextColor(label, Color::mutedInk()); });
    return label;
}

QLabel* mutedLabel(const QString& text) {
    auto* label = new QLabel(text);
    Color::followTone(label, [label] { Color::setTextColor(label, Color::mutedInk()); });
    return label;
}

}  // namespace

// Members are initialised in the order the class declares them, so initialBuilder_ has to be
// declared before builder_, which moves from the same argument. In the same way fretboard_ needs
// builder_, and namesLayout_ needs names_. Widgets made here without a parent get one when their
// layout is installed in the dialog.
ChordBuilderSheet::ChordBuilderSheet(OnSave onSave, ChordBuilder initialBuilder,
                                     const std::string& name, bool autoName, QWidget* parent)
    : QDialog(parent),
      onSave_(std::move(onSave)),
      initialBuilder_(initialBuilder),
      builder_(std::move(initialBuilder)),
      autoName_(autoName),
      fretboard_(new FretboardView(builder_, 40, 28, {3, 5, 7, 9, 12, 15})),
      notes_(new QLabel),
      intervals_(new QLabel),
      names_(new QWidget),
      namesLayout_(new QHBoxLayout(names_)),
      namesNote_(mutedLabel({})),
      capoNote_(mutedLabel({})),
      nameField_(new QLineEdit(QString::fromStdString(name))),
      cancel_(new QPushButton(QStringLiteral("Cancel"))),
      save_(new QPushButton(QStringLiteral("Save"))) {
    setWindowTitle(QStringLiteral("Chord Builder"));
    setMinimumWidth(780);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    auto* title = new QLabel(QStringLiteral("Chord Builder"));
    title->setFont(Font::title(Font::sheetTitle));
    Color::followTone(title, [title] { Color::setTextColor(title, Color::ink()); });
    layout->addWidget(title);
    layout->addWidget(fretboard_, 0, Qt::AlignLeft);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    const QFont valueFont = Font::text(Font::callout);
    notes_->setFont(valueFont);
    intervals_->setFont(valueFont);
    namesNote_->setFont(valueFont);
    namesLayout_->setContentsMargins(0, 0, 0, 0);
    namesLayout_->setSpacing(8);
    // The note and the stretch stay in this layout for good; showDerived inserts its buttons in
    // front of them, and the stretch keeps the buttons to the left.
    namesLayout_->addWidget(namesNote_);
    namesLayout_->addStretch(1);
    grid->addWidget(rowLabel(QStringLiteral("Notes")), 0, 0);
    grid->addWidget(notes_, 0, 1);
    grid->addWidget(rowLabel(QStringLiteral("Intervals")), 1, 0);
    grid->addWidget(intervals_, 1, 1);
    grid->addWidget(rowLabel(QStringLiteral("Names")), 2, 0);
    grid->addWidget(names_, 2, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addWidget(capoNote_);
    if (builder_.capo >= 1)
        capoNote_->setText(
            QStringLiteral("Names are what you hear with the capo on fret %1; frets count from "
                           "the capo.")
                .arg(builder_.capo));
    // This comes after the label is in the layout and has a parent; showing a label without one
    // would open it as a window of its own.
    capoNote_->setVisible(builder_.capo >= 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    nameField_->setPlaceholderText(QStringLiteral("Chord name"));
    nameField_->setFont(Font::text(Font::heading));
    nameField_->setFixedWidth(220);
    row->addWidget(nameField_);
    row->addStretch(1);
    row->addWidget(cancel_);
    row->addWidget(save_);
    layout->addLayout(row);
    // Buttons in a dialog are auto-default, so a focused Cancel would take the Enter key from
    // Save.
    cancel_->setAutoDefault(false);
    save_->setDefault(true);
    Color::followTone(this, [this] {
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Color::ground());
        setPalette(palette);
        setAutoFillBackground(true);
    });

    connect(fretboard_, &FretboardView::builderChanged, this,
            [this](const ChordBuilder& changed) { setBuilder(changed); });
    // textEdited fires for the user's typing but not for setText, so a name filled in by
    // setBuilder doesn't switch automatic naming off. textChanged fires for both, which keeps Save
    // in step with any change of the field.
    connect(nameField_, &QLineEdit::textEdited, this, &ChordBuilderSheet::nameEdited);
    connect(nameField_, &QLineEdit::textChanged, this,
            [this] { save_->setEnabled(!this->name().isEmpty()); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, &ChordBuilderSheet::saveAndClose);
    // The field got its first text before the signal was connected, so the button's state is set
    // once by hand. The "this->" is needed because the parameter is also called name.
    save_->setEnabled(!this->name().isEmpty());
    showDerived();
}

// Spaces around the name are trimmed, so a field holding just spaces counts as empty and can't be
// saved.
QString ChordBuilderSheet::name() const {
    return QString::fromStdString(std::string(text::trimSpaces(nameField_->text().toStdString())));
}

// Finds the buttons among the direct children of names_, so no separate list has to be kept; the
// note there is a label and isn't matched.
QList<QPushButton*> ChordBuilderSheet::nameButtons() const {
    return names_->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// An equal builder stops here, which also ends the round trip should the view report back the
// builder it was just given. When automatic naming finds no candidate the field is emptied, and
// that disables Save through textChanged.
void ChordBuilderSheet::setBuilder(const ChordBuilder& builder) {
    if (builder == builder_) return;
    builder_ = builder;
    fretboard_->setBuilder(builder_);
    if (autoName_) {
        const auto found = builder_.candidates(false);
        nameField_->setText(found.empty() ? QString()
                                          : QString::fromStdString(found.front().description()));
    }
    showDerived();
}

// Runs inside a name button's click, so it must not call showDerived, which deletes that button.
void ChordBuilderSheet::pickName(const QString& name) {
    nameField_->setText(name);
    autoName_ = false;
}

void ChordBuilderSheet::nameEdited(const QString& text) {
    autoName_ = text.isEmpty();
}

void ChordBuilderSheet::showDerived() {
    notes_->setText(joined(builder_.noteNames()));
    intervals_->setText(joined(builder_.intervalNames()));
    // Deleting a button also takes it out of the layout, so the inserts below count from 0 again
    // and the candidates stand in their order, before the note.
    for (QPushButton* button : nameButtons())
        delete button;
    const auto found = builder_.candidates(false);
    // Tells two empty results apart: notes that sound but match no name, and a fretboard with
    // nothing sounding.
    const bool sounding = !builder_.pitches().empty();
    namesNote_->setVisible(found.empty());
    namesNote_->setText(sounding ? QStringLiteral("No name found — type your own")
                                 : QStringLiteral("Place notes to see names"));
    int index = 0;
    for (const auto& candidate : found) {
        const QString text = QString::fromStdString(candidate.description());
        auto* button = new QPushButton(text, names_);
        button->setAutoDefault(false);
        QFont font = Font::text(Font::callout);
        font.setBold(index == 0);
        button->setFont(font);
        button->setToolTip(index == 0 ? QStringLiteral("Best guess")
                                      : QStringLiteral("Another way to name it"));
        namesLayout_->insertWidget(index, button);
        // A child added to a parent that is already visible stays hidden until it is shown.
        button->show();
        connect(button, &QPushButton::clicked, this, [this, text] { pickName(text); });
        ++index;
    }
}

// The shape is left empty when the builder equals the first one, even after edits that were
// undone, so the callback can tell a mere renaming from a new shape. The callback runs before the
// dialog closes, and without one the dialog simply closes.
void ChordBuilderSheet::saveAndClose() {
    if (name().isEmpty()) return;
    std::optional<ChordShape> shape;
    if (!(builder_ == initialBuilder_)) shape = ChordShape{builder_.frets};
    if (onSave_) onSave_(name().toStdString(), shape);
    accept();
}

}  // namespace cadrillo
