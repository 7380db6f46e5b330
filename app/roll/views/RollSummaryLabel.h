#pragma once

// The header's notes summary. Its text is the new summary at once; when the count at the
// front of the text changes, the label counts from the old number to the new one.

#include <QLabel>

#include <optional>

namespace cadrillo {

class RollSummaryLabel : public QLabel {
    Q_OBJECT

  public:
    explicit RollSummaryLabel(QWidget* parent = nullptr);

    void setSummary(const QString& summary);
    // What the label shows now: the summary, or a count on its way to it.
    QString shownText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Set while counting: the number shown and the text after the new number.
    std::optional<int> counted_;
    QString rest_;
};

}  // namespace cadrillo
