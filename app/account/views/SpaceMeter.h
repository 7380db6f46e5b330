#pragma once

// The recordings space of the plan: a bar when there is a limit (red from 90 %), and
// the amounts in decimal units ("11.0 GB of 50.0 GB used").

#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;

namespace cadrillo {

class SpaceMeter : public QWidget {
    Q_OBJECT

  public:
    static constexpr double warningFraction = 0.9;
    static constexpr int barHeight = 8;

    SpaceMeter(std::int64_t used, std::optional<std::int64_t> limit, QWidget* parent = nullptr);

    // used / limit for a limit of at least 1 byte, else 0; not clamped.
    static double fraction(std::int64_t used, std::optional<std::int64_t> limit);
    // A number of bytes in decimal units (1 GB = 10^9 bytes).
    static QString amount(std::int64_t bytes);
    static QString text(std::int64_t used, std::optional<std::int64_t> limit);

    QWidget* bar() const { return bar_; }
    QLabel* label() const { return label_; }
    // The colour of the filled part of the bar.
    QColor fillColor() const;

  private:
    std::int64_t used_;
    std::optional<std::int64_t> limit_;
    QWidget* bar_ = nullptr;
    QLabel* label_;
};

}  // namespace cadrillo
