#pragma once

// A plain-text editor without a scroll background of its own that grows with its text,
// never below its minimum height; inside a card of fixed size it fills the card and
// scrolls instead.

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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The user changed the text (typing, pasting, undo).
    void edited(const QString& text);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitHeight();
    int contentHeight() const;

    double minHeight_;
    bool fillsCard_ = false;
    bool quiet_ = false;
};

}  // namespace cadrillo
