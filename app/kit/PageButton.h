#pragma once

// The rounded buttons of the pages: primary ones filled with the page accent, secondary
// ones with the faint card fill.

#include <QAbstractButton>
#include <QPixmap>

#include <string>

namespace cadrillo {

// How a page button looks: semibold 14-point text (dark ink on the accent, or main ink
// on the card fill), 14 points of padding each side, at least 32 high, corners of 8;
// 40 % opacity when disabled, 75 % while pressed. The icon stands 7 points before the
// title.
namespace PageButtonLook {

inline constexpr double horizontalPadding = 14;
inline constexpr double minimumHeight = 32;
inline constexpr double cornerRadius = 8;
inline constexpr double iconSpacing = 7;
inline constexpr double fontSize = 14;
inline constexpr double iconSize = 12;
inline constexpr double disabledOpacity = 0.4;
inline constexpr double pressedOpacity = 0.75;

}  // namespace PageButtonLook

class PageButton : public QAbstractButton {
    Q_OBJECT

  public:
    // `symbol` names an icon of SymbolIcons; empty for a button without one.
    PageButton(const QString& title, bool primary, QWidget* parent = nullptr,
               std::string symbol = {});

    bool isPrimary() const { return primary_; }
    void setPrimary(bool primary);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool primary_;
    std::string symbol_;
};

}  // namespace cadrillo
