#pragma once

// Cover art as a square with rounded corners, or a placeholder with a music note when
// there is no art or it can't be read. The picture comes from the library controller's
// cache of small images.

#include <QWidget>

#include <filesystem>
#include <optional>

namespace cadrillo {

class CoverArt;

class ArtThumb : public QWidget {
    Q_OBJECT

  public:
    static constexpr double cornerRadius = 6;

    ArtThumb(CoverArt& art, std::optional<std::filesystem::path> url, const QString& title,
             double size, QWidget* parent = nullptr);

    void setURL(std::optional<std::filesystem::path> url);
    const std::optional<std::filesystem::path>& url() const { return url_; }
    void setTitle(const QString& title);
    double side() const { return size_; }
    // The placeholder's note, in points: 22 % of the side, at least 9.
    static double noteSize(double side);
    // Shows the placeholder: no picture could be had for the URL.
    bool showsPlaceholder() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    CoverArt& art_;
    std::optional<std::filesystem::path> url_;
    double size_;
};

}  // namespace cadrillo
