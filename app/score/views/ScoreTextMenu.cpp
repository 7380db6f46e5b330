/*
 * Builds a tool button whose menu hands the chosen action to the parts model's score text editing.
 * The lambdas hold the view by reference and ask it for its part and song when an item is
 * triggered, so they act on the view's current copies, not those from when the menu was built.
 */
#include "app/score/views/ScoreTextMenu.h"

#include <QMenu>

#include "app/kit/SymbolIcons.h"
#include "app/parts/PartScoreTexts.h"
#include "app/parts/PartsModel.h"
#include "app/score/views/ScoreView.h"

namespace cadrillo {

ScoreTextMenu::ScoreTextMenu(ScoreView& view, QWidget* parent) : QToolButton(parent) {
    setText(QStringLiteral("Text"));
    setIcon(SymbolIcons::icon("textformat", 14, palette().color(QPalette::ButtonText)));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(QStringLiteral("Chord symbols, lyrics, rehearsal and tempo marks, staff text"));
    setPopupMode(QToolButton::InstantPopup);
    // Clicking the button leaves the keyboard focus where it is.
    setFocusPolicy(Qt::NoFocus);
    // The button owns the menu as its parent, because setMenu does not take ownership.
    auto* menu = new QMenu(this);
    PartScoreTexts& texts = view.parts().scoreTextEditing();
    for (const ScoreTextKind kind :
         {ScoreTextKind::chord, ScoreTextKind::lyric, ScoreTextKind::rehearsal,
          ScoreTextKind::tempo, ScoreTextKind::staffText}) {
        const std::string_view title = undoName(kind);
        // The title is a string_view, which need not end in a null, so its length is passed along.
        connect(
            menu->addAction(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()))),
            &QAction::triggered, this,
            [&view, &texts, kind] { texts.beginScoreText(kind, view.part(), view.song()); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Fill Chord Symbols from the Song's Parts")),
            &QAction::triggered, this,
            [&view, &texts] { texts.fillChordSymbols(view.part(), view.song()); });
    connect(menu->addAction(QStringLiteral("Fill Lyrics from the Song")), &QAction::triggered, this,
            [&view, &texts] { texts.fillLyrics(view.part(), view.song()); });
    setMenu(menu);
}

}  // namespace cadrillo
