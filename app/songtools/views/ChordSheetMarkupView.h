#pragma once

// The chords card's text, read-only, with what the key finder makes of it: a margin
// naming each change of key at its line ("▸ A minor", and "◂ C major" where the main key
// returns), and the chords outside their key tinted in the page accent, with a tooltip
// explaining each. Shown by the card in place of its editor while the key strip's
// markers are on.

#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

#include "app/songtools/ChordSheetMarkup.h"

class QLabel;

namespace cadrillo {

class ChordSheetMarkupView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int marginWidth = 120;
    static constexpr double tintOpacity = 0.28;

    ChordSheetMarkupView(const QString& text, const QFont& font, QWidget* parent = nullptr);

    const ChordSheetMarkup& markup() const { return markup_; }
    QLabel* marginLabel(int line) const { return margins_.at(static_cast<std::size_t>(line)); }
    QLabel* lineLabel(int line) const { return lines_.at(static_cast<std::size_t>(line)); }
    // The line as rich text, its outside chords on a tinted ground.
    static QString markedLine(const ChordSheetMarkup::Line& line, const QColor& tint);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void colour();

    ChordSheetMarkup markup_;
    std::vector<QLabel*> margins_;
    std::vector<QLabel*> lines_;
};

}  // namespace cadrillo
