#pragma once

// The clock button of a text, checklist or chord-shapes card: opens the saved versions
// of the card's file (HistorySheet), and wears a dot in the page accent while a version
// kept because another device edited the file at the same time is newer than the last
// opening of that history. The dot is worked out on the pool when the button is made,
// after the sheet opens and whenever the controller's history counter or refresh token
// moves; painting only shows it.

#include <QAbstractButton>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <string>

#include "app/library/PackageRef.h"
#include "app/songtools/HistoryBadge.h"

namespace cadrillo {

class AppModel;
class LibraryTexts;
class HistorySheet;

class HistoryButton : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr double symbolSize = 15;
    static constexpr double dotSize = 7;

    HistoryButton(AppModel& model, LibraryTexts& texts, PackageRef owner, std::string file,
                  QString title, QWidget* parent = nullptr);

    bool showsBadge() const { return badge_; }
    // The file's versions are being read for the dot.
    bool isReading() const { return reading_; }
    const HistoryBadge& decisions() const { return decisions_; }
    // The sheet while it is open.
    HistorySheet* sheet() const;
    // Opens the sheet and marks the history seen.
    void openHistory();

    QSize sizeHint() const override;

  signals:
    // The versions read for the dot came back.
    void badgeRead();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refreshBadge();

    LibraryTexts& texts_;
    PackageRef owner_;
    std::string file_;
    QString title_;
    HistoryBadge decisions_;
    void showBadge(bool badge);

    bool badge_ = false;
    bool reading_ = false;
    // Only the answer to the last question counts.
    std::uint64_t asked_ = 0;
    QPointer<HistorySheet> sheet_;
};

}  // namespace cadrillo
