#pragma once

// How the album, project and song pages lay out their sections: wide, a main column
// that takes the width the 340-point rail beside it leaves (48 apart, both top
// aligned); narrow, one column with the rail's sections after the main ones. Sections
// stand 32 points apart. The page measures itself (trackingWidth) and chooses.

#include <QWidget>

#include <functional>
#include <vector>

class QBoxLayout;

namespace cadrillo {

class PageColumns : public QWidget {
    Q_OBJECT

  public:
    static constexpr int columnSpacing = 48;
    static constexpr int sectionSpacing = 32;
    static constexpr int railWidth = 340;
    // The page width from which the pages choose two columns.
    static constexpr double wideFrom = 1150;

    explicit PageColumns(bool wide = false, QWidget* parent = nullptr);

    void addMain(QWidget* section);
    void addRail(QWidget* section);
    // Puts `section` in the place of `old`, which is left without a parent's layout.
    void replace(QWidget* old, QWidget* section);
    bool isWide() const { return wide_; }
    // Switches the arrangement at once; nothing happens when it is the current one.
    void setWide(bool wide);

    const std::vector<QWidget*>& mainSections() const { return main_; }
    const std::vector<QWidget*>& railSections() const { return rail_; }

  private:
    void arrange();

    bool wide_;
    std::vector<QWidget*> main_;
    std::vector<QWidget*> rail_;
    QWidget* mainColumn_;
    QWidget* railColumn_;
};

// Calls `width` with the widget's width after its first layout and at every change of
// it, for as long as the widget lives.
void trackingWidth(QWidget* widget, std::function<void(double)> width);

// A soft wash of the accent behind the top of a page: from 22 % of the accent at the
// top to nothing 460 points down. Pages place it behind their content, at the top.
class HeaderWash : public QWidget {
    Q_OBJECT

  public:
    static constexpr int height = 460;
    static constexpr double topOpacity = 0.22;

    explicit HeaderWash(const QColor& accent, QWidget* parent = nullptr);

    const QColor& accent() const { return accent_; }
    void setAccent(const QColor& accent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor accent_;
};

}  // namespace cadrillo
