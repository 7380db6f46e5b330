#pragma once

// A plain-text editor without a scroll background of its own. Usually it is exactly as
// tall as its text laid out with one line more (at least its minimum height), so a card
// grows and shrinks with what is typed; inside a card of fixed size (fills card) it takes
// the height offered, scrolls, and draws its own rounded ground.

#include <QPlainTextEdit>

namespace cadrillo {

class GrowingTextEditor : public QPlainTextEdit {
    Q_OBJECT

  public:
    GrowingTextEditor(const QFont& font, double minHeight, QWidget* parent = nullptr);

    // Fills the height offered and scrolls, instead of growing.
    void setFillsCard(bool fills);
    bool fillsCard() const { return fillsCard_; }

    // Replaces the text without announcing it as the user's change.
    void setTextQuietly(const QString& text);

    // The growing form's height for the text at the current width.
    int growingHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The user changed the text (typing, pasting, undo).
    void edited(const QString& text);

  protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitHeight();
    int mirrorLines() const;

    double minHeight_;
    bool fillsCard_ = false;
    bool quiet_ = false;
};

}  // namespace cadrillo
