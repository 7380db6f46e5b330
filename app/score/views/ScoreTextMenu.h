#pragma once

// The toolbar's "Text" menu: one item per kind of score text, which starts typing one of
// that kind at the first selected note or the caret, and the two fills.

#include <QToolButton>

namespace cadrillo {

class ScoreView;

class ScoreTextMenu : public QToolButton {
    Q_OBJECT

  public:
    ScoreTextMenu(ScoreView& view, QWidget* parent);
};

}  // namespace cadrillo
