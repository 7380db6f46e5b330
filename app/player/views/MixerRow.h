#pragma once

// One row of the player's mixers: a mute button, a name and a level slider over linear
// gains 0...1.5. A muted row keeps its gain; its slider is disabled meanwhile.

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QSlider;

namespace cadrillo {

class SymbolButton;

class MixerRow : public QWidget {
    Q_OBJECT

  public:
    static constexpr double maxGain = 1.5;

    MixerRow(const QString& name, int nameWidth, bool oneLine, const QColor& accent,
             QWidget* parent = nullptr);

    void setName(const QString& name);
    QString name() const;
    void setMuted(bool muted);
    bool isMuted() const { return muted_; }
    // Shows the gain without reporting it.
    void setGain(double gain);
    double gain() const;

    SymbolButton* muteButton() const { return mute_; }
    QSlider* slider() const { return slider_; }

    // The mute button was clicked.
    std::function<void()> onToggleMute;
    // Every movement of the slider, with the gain.
    std::function<void(double)> onGain;

  private:
    QColor accent_;
    bool muted_ = false;
    SymbolButton* mute_;
    QLabel* name_;
    QSlider* slider_;
};

}  // namespace cadrillo
