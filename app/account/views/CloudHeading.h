#pragma once

// A cloud screen's title in Anton with an optional lead under it, both centred.

#include <QLabel>
#include <QWidget>

#include <optional>

namespace cadrillo {

class CloudHeading : public QWidget {
    Q_OBJECT

  public:
    static constexpr int spacing = 10;
    static constexpr double leadSize = 14;

    CloudHeading(const QString& title, std::optional<QString> lead, double size,
                 QWidget* parent = nullptr);

    QLabel* title() const { return title_; }
    // None without a lead.
    QLabel* lead() const { return lead_; }

  private:
    QLabel* title_;
    QLabel* lead_ = nullptr;
};

}  // namespace cadrillo
