#pragma once

// The full player's large artwork: the art thumbnail at a side, with rounded corners and
// a soft shadow, drawn full size while playing and at 0.86 while paused, springing
// between the two in 0.45 s.

#include <QWidget>

#include <functional>

#include <filesystem>
#include <optional>

class QVariantAnimation;

namespace cadrillo {

class ArtThumb;
class CoverArt;

// How the art is framed: corner radius, and the shadow's opacity, spread and drop.
struct PlayerArtworkLook {
    double cornerRadius = 10;
    double shadowOpacity = 0.45;
    double shadowRadius = 28;
    double shadowDrop = 14;
};

class PlayerArtwork : public QWidget {
    Q_OBJECT

  public:
    static constexpr double pausedScale = 0.86;
    // Room around the art for its shadow: the widget is this much larger on every side.
    static constexpr double margin = 36;

    explicit PlayerArtwork(CoverArt& art, PlayerArtworkLook look = {}, QWidget* parent = nullptr);

    // Called on a click on the art; without one the art takes no clicks.
    std::function<void()> onClick;

    // The art's side; the widget is that square and its margin.
    void setSide(double side);
    // Places the art's square (not the widget's) at the rectangle's top left.
    void placeArt(QPointF topLeft);
    double side() const { return side_; }
    void setArt(std::optional<std::filesystem::path> url, const QString& title);
    // Springs to full size while playing, to the paused size otherwise; a new view starts
    // at its size without springing.
    void setPlaying(bool playing, bool animated = true);
    // Always full size (the small art of the panel header).
    void setAlwaysFull();
    double scale() const { return scale_; }
    double targetScale() const { return target_; }
    const std::optional<std::filesystem::path>& url() const { return url_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void remake();

    CoverArt& art_;
    PlayerArtworkLook look_;
    std::optional<std::filesystem::path> url_;
    QString title_;
    double side_ = 0;
    double scale_ = pausedScale;
    double target_ = pausedScale;
    QPixmap picture_;
    QVariantAnimation* spring_;
};

}  // namespace cadrillo
