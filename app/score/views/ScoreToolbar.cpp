/*
 * Builds the two rows of score tools and shows the editing state on them. The constructor collects
 * the controls in two lists, whose order is the order on screen, and wraps each list in a
 * scrolling row. A click goes out through the view, as a score command or to the undo history, and
 * nothing is marked selected at that point. The faces change only when refresh() reads the parts
 * model again.
 */
#include "app/score/views/ScoreToolbar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/DarkScheme.h"
#include "app/kit/SymbolIcons.h"
#include "app/parts/PartScoreEditing.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreMarkNames.h"
#include "app/score/views/ScoreTextMenu.h"
#include "app/score/views/ScoreToolFace.h"
#include "app/score/views/ScoreView.h"

namespace cadrillo {

namespace {

using Content = ScoreToolFace::Content;
using Kind = Content::Kind;

// These helpers fill Content by position, so their values must keep the order of its members:
// kind, symbol, codePoint, letter, down.
Content symbol(std::string name) {
    return {Kind::symbol, std::move(name), 0, {}, 0};
}
Content glyph(std::uint32_t codePoint, double down) {
    return {Kind::glyph, {}, codePoint, {}, down};
}
// Looks up the symbol's code point and leaves the rest to the overload above.
Content glyph(ScoreSymbol symbol, double down) {
    return glyph(ScoreSymbols::codePoint(symbol), down);
}
Content letter(QString text) {
    return {Kind::letter, {}, 0, std::move(text), 0};
}

// Made without a parent; the row it is added to takes ownership.
QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::VLine);
    line->setFixedHeight(22);
    return line;
}

// A row of controls that scrolls sideways without bars when it is wider than the view.
QScrollArea* scrollingRow(const std::vector<QWidget*>& controls, QWidget* parent) {
    // Adding a control to this widget's layout makes the widget its parent, so faces created as
    // children of the toolbar end up inside the scroll area.
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    for (QWidget* control : controls)
        row->addWidget(control, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which keeps the controls together at the left.
    row->addStretch(1);
    auto* area = new QScrollArea(parent);
    area->setWidget(content);
    // Lets the content grow with the area; when the area is narrower than the controls need, the
    // content keeps its minimum width and scrolls.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Must come after the controls are added, since the hint depends on them: a row whose tallest
    // control is 30 high becomes 2 + 30 + 2 = 34.
    area->setFixedHeight(content->sizeHint().height());
    area->setBackgroundRole(QPalette::Window);
    return area;
}

}  // namespace

ScoreToolbar::ScoreToolbar(ScoreView& view) : QWidget(&view), view_(view) {
    // Turns a command into a click handler. The command is copied into it, while the part and song
    // are those the view holds at the time of the click.
    const auto run = [this](ScoreCommand command) {
        return [this, command] { view_.run(command); };
    };
    // Makes a face and connects its click. The help becomes the tooltip and the label the
    // accessible name, so a face without a written label still needs a meaningful one here.
    const auto face = [this](Content content, const QString& help, const QString& label,
                             std::function<void()> action) {
        auto* button = new ScoreToolFace(std::move(content), help, label, this);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        return button;
    };

    std::vector<QWidget*> entry;
    write_ = face(symbol("pencil"),
                  QStringLiteral("Write mode (N): type A\u2013G, click the staff or play the "
                                 "keyboard to add notes"),
                  QStringLiteral("Write"), run(ScoreCommand::toggleWriting()));
    entry = {write_, divider()};
    struct Value {
        NoteValue value;
        std::uint32_t glyph;  // the note glyphs of the music font, stem up
        int key;
        const char* name;
    };
    // The key is only printed in the help; changing it here does not change which key sets the
    // value.
    const Value valueList[] = {{NoteValue::whole, 0xE1D2, 1, "Whole note"},
                               {NoteValue::half, 0xE1D3, 2, "Half note"},
                               {NoteValue::quarter, 0xE1D5, 3, "Quarter note"},
                               {NoteValue::eighth, 0xE1D7, 4, "8th note"},
                               {NoteValue::sixteenth, 0xE1D9, 5, "16th note"}};
    for (const Value& one : valueList) {
        // Gives "Quarter note (3)" for the third entry, used as both tooltip and accessible name.
        const QString help =
            QString::fromUtf8(one.name) + QStringLiteral(" (") + QString::number(one.key) + ')';
        // Kept by value as well as in the row, so that refresh() can find the face to light.
        values_[one.value] =
            face(glyph(one.glyph, 7), help, help, run(ScoreCommand::length(one.value)));
        entry.push_back(values_[one.value]);
    }
    dot_ = face(glyph(ScoreSymbol::dot, 7), QStringLiteral("Dot (.)"), QStringLiteral("Dot (.)"),
                run(ScoreCommand::dot()));
    const QString tripletHelp = QStringLiteral("Triplet (T): 8ths and quarters");
    triplet_ =
        face(letter(QStringLiteral("3")), tripletHelp, tripletHelp, run(ScoreCommand::triplet()));
    entry.insert(entry.end(), {dot_, triplet_, divider()});
    entry.push_back(face(symbol("link"),
                         QStringLiteral("Tie to the next note of the same pitch (,)"),
                         QStringLiteral("Tie"), run(ScoreCommand::tie())));
    entry.push_back(face(glyph(ScoreSymbol::restQuarter, 7), QStringLiteral("Rest (R)"),
                         QStringLiteral("Rest (R)"), run(ScoreCommand::rest())));
    entry.push_back(face(glyph(ScoreSymbol::sharp, 7), QStringLiteral("Sharpen (+)"),
                         QStringLiteral("Sharpen (+)"), run(ScoreCommand::spell(true))));
    entry.push_back(face(glyph(ScoreSymbol::flat, 7), QStringLiteral("Flatten (\u2212)"),
                         QStringLiteral("Flatten (\u2212)"), run(ScoreCommand::spell(false))));
    entry.push_back(face(symbol("arrow.up"),
                         QStringLiteral("Up a semitone (\u2191; Ctrl+\u2191 an octave)"),
                         QStringLiteral("Up"), run(ScoreCommand::transpose(1))));
    entry.push_back(face(symbol("arrow.down"),
                         QStringLiteral("Down a semitone (\u2193; Ctrl+\u2193 an octave)"),
                         QStringLiteral("Down"), run(ScoreCommand::transpose(-1))));
    entry.push_back(face(symbol("delete.left"), QStringLiteral("Delete (\u232B)"),
                         QStringLiteral("Delete"), run(ScoreCommand::deleteSelection())));
    entry.push_back(divider());
    // Undo and redo are not score commands: they go straight to the history, with the part and
    // song identified at the time of the click.
    undo_ = face(symbol("arrow.uturn.backward"), QStringLiteral("Undo"), QStringLiteral("Undo"),
                 [this] { view_.parts().undoHistory().undo(view_.part().id, view_.song().id()); });
    redo_ = face(symbol("arrow.uturn.forward"), QStringLiteral("Redo"), QStringLiteral("Redo"),
                 [this] { view_.parts().undoHistory().redo(view_.part().id, view_.song().id()); });
    textMenu_ = new ScoreTextMenu(view_, this);
    entry.insert(entry.end(), {undo_, redo_, divider(), textMenu_});

    std::vector<QWidget*> marks;
    // The common dynamics get faces of their own, drawn at the smaller dynamic size; the others
    // are in the menu that follows and send the same kind of command.
    for (const Dynamic dynamic :
         {Dynamic::pp, Dynamic::p, Dynamic::mp, Dynamic::mf, Dynamic::f, Dynamic::ff})
        marks.push_back(face({Kind::dynamic, {}, ScoreSymbols::codePoint(symbol(dynamic)), {}, 2},
                             dynamicNameWithKey(dynamic), dynamicName(dynamic),
                             run(ScoreCommand::dynamic(dynamic))));
    moreDynamics_ = new QToolButton(this);
    moreDynamics_->setIcon(
        SymbolIcons::icon("ellipsis", 14, palette().color(QPalette::ButtonText)));
    moreDynamics_->setToolTip(QStringLiteral("More dynamics"));
    moreDynamics_->setAccessibleName(QStringLiteral("More dynamics"));
    moreDynamics_->setPopupMode(QToolButton::InstantPopup);
    hideMenuIndicator(moreDynamics_);
    // The same size as a ScoreToolFace, so the button lines up with its neighbours.
    moreDynamics_->setFixedSize(32, 30);
    moreDynamics_->setFocusPolicy(Qt::NoFocus);
    auto* more = new QMenu(moreDynamics_);
    for (const Dynamic dynamic :
         {Dynamic::ppp, Dynamic::fff, Dynamic::sfz, Dynamic::sf, Dynamic::fz, Dynamic::fp})
        connect(more->addAction(dynamicNameWithKey(dynamic)), &QAction::triggered, this,
                run(ScoreCommand::dynamic(dynamic)));
    moreDynamics_->setMenu(more);
    marks.insert(marks.end(), {moreDynamics_, divider()});
    marks.push_back(face(letter(QStringLiteral("<")), QStringLiteral("Crescendo (<)"),
                         QStringLiteral("Crescendo (<)"),
                         run(ScoreCommand::hairpin(HairpinKind::cresc))));
    marks.push_back(face(letter(QStringLiteral(">")), QStringLiteral("Diminuendo (>)"),
                         QStringLiteral("Diminuendo (>)"),
                         run(ScoreCommand::hairpin(HairpinKind::dim))));
    marks.push_back(divider());
    // The buttons follow the table of articulation names, so an articulation added there gets a
    // button here without further work, provided it has a symbol and a help text.
    for (const auto& [articulation, name] : EnumNames<Articulation>::cases) {
        (void)name;
        // The fermata is moved down less than the other articulations, 2 points against 9, to sit
        // in the face.
        const double down = articulation == Articulation::fermata ? 2 : 9;
        marks.push_back(face(glyph(symbol(articulation, true), down),
                             articulationHelp(articulation), articulationHelp(articulation),
                             run(ScoreCommand::articulation(articulation))));
    }
    marks.push_back(face(symbol("point.topleft.down.to.point.bottomright.curvepath"),
                         QStringLiteral("Slur (S): the selected notes"), QStringLiteral("Slur"),
                         run(ScoreCommand::slur())));
    marks.push_back(face(symbol("eraser"), QStringLiteral("Clear the selected notes' markings"),
                         QStringLiteral("Clear Markings"), run(ScoreCommand::clearMarkings())));

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    // The rows are wrapped last because scrollingRow() measures and lays out a finished list; a
    // control added to a list after this would not appear.
    entryRow_ = scrollingRow(entry, this);
    marksRow_ = scrollingRow(marks, this);
    rows->addWidget(entryRow_);
    rows->addWidget(marksRow_);
}

// Searches the scrolled contents, where the layouts have moved the faces. Dividers, the "More
// dynamics" button and the text menu are of other classes and are left out.
QList<ScoreToolFace*> ScoreToolbar::faces() const {
    QList<ScoreToolFace*> all = entryRow_->widget()->findChildren<ScoreToolFace*>();
    all += marksRow_->widget()->findChildren<ScoreToolFace*>();
    return all;
}

// Only shows state and sends no command, so it can run as often as the view refreshes.
void ScoreToolbar::refresh() {
    PartsModel& parts = view_.parts();
    const PartScoreEditing& editing = parts.scoreEditing();
    // Writing mode is asked for this view's part, whereas the note input below is asked for
    // without a part, so toolbars of different parts show the same value, dot and triplet.
    const bool writing = editing.isWritingScore(view_.part().id);
    write_->setShownSelected(writing);
    // The accessible name tells of the mode to those who can't see the fill.
    write_->setAccessibleName(writing ? QStringLiteral("Writing") : QStringLiteral("Write"));
    const ScoreInput& input = editing.scoreInput();
    // Lights the face of the current value and puts out the others: choosing a half note clears
    // the quarter.
    for (auto& [value, button] : values_)
        button->setShownSelected(value == input.value);
    dot_->setShownSelected(input.dotted);
    triplet_->setShownSelected(input.triplet);
    // A disabled face is also drawn with fainter ink.
    undo_->setEnabled(parts.undoHistory().canUndo(view_.part(), view_.song()));
    redo_->setEnabled(parts.undoHistory().canRedo(view_.part(), view_.song()));
}

}  // namespace cadrillo
