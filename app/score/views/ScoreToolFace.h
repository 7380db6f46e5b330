#pragma once

// A button of the score toolbar: its content (a symbol, a Bravura glyph or a letter)
// centred on a rounded face 32 × 30 points, filled with the page accent when selected,
// coloured by the page tone.

#include <QAbstractButton>

#include <cstdint>
#include <string>

namespace cadrillo {

class ScoreToolFace : public QAbstractButton {
    Q_OBJECT

  public:
    struct Content {
        enum class Kind { symbol, glyph, dynamic, letter };
        Kind kind = Kind::symbol;
        std::string symbol;           // the symbol's name
        std::uint32_t codePoint = 0;  // a glyph's
        QString letter;               // a letter's
        double down = 0;              // points a glyph is moved down
    };

    ScoreToolFace(Content content, const QString& help, const QString& label, QWidget* parent);

    bool isShownSelected() const { return selected_; }
    void setShownSelected(bool selected);

    QSize sizeHint() const override { return {32, 30}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Content content_;
    bool selected_ = false;
};

}  // namespace cadrillo
