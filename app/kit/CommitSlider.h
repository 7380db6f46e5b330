#pragma once

// A labelled slider for a whole-number setting that changes once per gesture: while the
// user drags, only a draft moves (and the number beside the slider follows it); the
// caller hears of the change when the drag ends, and only when the number changed. A
// step made with the keyboard is a gesture of its own.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace cadrillo {

class CommitSlider : public QWidget {
    Q_OBJECT

  public:
    using Format = std::function<QString(std::int64_t)>;

    static constexpr int titleWidth = 108;
    static constexpr int valueWidth = 44;
    static constexpr double fontSize = 13;

    CommitSlider(const QString& title, std::int64_t value, std::int64_t lower, std::int64_t upper,
                 std::int64_t step, Format format = {}, QWidget* parent = nullptr);

    // Called with the new value when a drag ends on another whole number.
    std::function<void(std::int64_t)> commit;

    std::int64_t value() const { return value_; }
    void setValue(std::int64_t value);
    const std::optional<double>& draft() const { return draft_; }
    // The number shown beside the slider.
    QString shownText() const;
    QSlider* slider() const { return slider_; }

    // The slider's editing began (true) or ended (false).
    void finishEditing(bool began);

  private:
    double positionValue(int position) const;
    int positionOf(double value) const;
    void sliderMoved(int position);
    void showValue();

    std::int64_t value_;
    std::int64_t lower_;
    std::int64_t upper_;
    std::int64_t step_;
    Format format_;
    std::optional<double> draft_;
    bool settingSlider_ = false;
    QLabel* title_;
    QSlider* slider_;
    QLabel* number_;
};

}  // namespace cadrillo
