#pragma once

// Keeps the playing system in view: ten times a second while the part plays it looks
// which system plays, and when that changed to another system it scrolls that system's
// row to the top of the page area over 0.3 s. The system playing when it starts is not
// scrolled to, and a scroll the user makes stays until playback reaches another system.

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>

#include <cstdint>
#include <optional>

class QTimer;

namespace cadrillo {

class ScoreView;

class ScoreFollower : public QObject {
    Q_OBJECT

  public:
    static constexpr int interval = 100;    // ms
    static constexpr int scrollTime = 300;  // ms

    explicit ScoreFollower(ScoreView& view);

    // Starts or stops looking as the part starts or stops playing.
    void follow(bool playing);
    bool isFollowing() const;
    // One look at the play position.
    void look();

    QTimer* timer() const { return timer_; }
    // The last scroll made, while it runs, and how many were made.
    QPropertyAnimation* scroll() const { return scroll_; }
    int scrolls() const { return scrolls_; }

  private:
    std::optional<std::int64_t> playingSystem() const;

    ScoreView& view_;
    QTimer* timer_;
    QPointer<QPropertyAnimation> scroll_;
    std::optional<std::int64_t> last_;
    int scrolls_ = 0;
};

}  // namespace cadrillo
