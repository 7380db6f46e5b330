#pragma once

// The scrolling sheet of a synced lyric view: one row per lyric line (its words with the
// chords that fall on them) or instrumental passage (its chords), the current row at full
// strength and kept in view unless the user scrolled by hand in the last 3 s, rows already
// sung dimmed. A click on a row asks to play from the row's start.

#include <QColor>
#include <QScrollArea>

#include <functional>
#include <optional>
#include <vector>

#include "app/base/AppClock.h"
#include "core/follow/FollowSheet.h"

class QPropertyAnimation;

namespace cadrillo {

class SyncedSheet : public QScrollArea {
    Q_OBJECT

  public:
    static constexpr double anchor = 0.33;  // the share of a row and of the view lined up
    static constexpr auto handScrollHold = std::chrono::seconds(3);
    static constexpr int scrollMilliseconds = 350;

    SyncedSheet(FollowSheet sheet, QColor ink, QColor faint, std::shared_ptr<AppClock> clock,
                std::function<void(Seconds)> seek, QWidget* parent = nullptr);

    // A row's colour with that row current (none: before the first row).
    static QColor rowColor(std::optional<std::size_t> current, std::size_t row, const QColor& ink,
                           const QColor& faint);

    // The current row from now on; a change scrolls to it unless the user scrolled lately.
    void setCurrent(std::optional<std::size_t> current);
    // Jumps to the current row without animation (when the sheet comes on screen).
    void showCurrent();

    const FollowSheet& sheet() const { return sheet_; }
    std::optional<std::size_t> current() const { return current_; }
    const std::vector<QWidget*>& rows() const { return rows_; }
    // The colour the row's texts are drawn in now.
    QColor shownColor(std::size_t row) const;
    // Where the running scroll animation goes; none when none runs.
    std::optional<int> scrollTarget() const;
    // The scroll position that lines the row up with the view.
    int scrollPosition(std::size_t row) const;
    std::optional<AppClock::Duration> scrolledByHand() const { return scrolledByHand_; }

  private:
    QWidget* lineRow(const FollowSheet::Line& line);
    QWidget* instrumentalRow(const FollowSheet::Instrumental& passage);
    void paintRows();

    FollowSheet sheet_;
    QColor ink_;
    QColor faint_;
    std::shared_ptr<AppClock> clock_;
    std::function<void(Seconds)> seek_;
    std::vector<QWidget*> rows_;
    std::optional<std::size_t> current_;
    bool hasCurrent_ = false;  // the first value of the current row scrolls only on showing
    std::optional<AppClock::Duration> scrolledByHand_;
    QPropertyAnimation* animation_;
};

}  // namespace cadrillo
