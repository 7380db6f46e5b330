#pragma once

// The tuner over the library window's content: while the tuner is open a scrim darkens
// the window and the tuner's card floats at its top-trailing corner. A click on the scrim
// closes the tuner, and so does Escape or the layer going away (the tuner itself closes
// once every window is out of sight). Opening and closing spring in and out.

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace cadrillo {

class MetronomeModel;
class MetronomePanelLayer;
class TunerModel;
class TunerPanel;
class UserDefaults;

class TunerPanelLayer : public QWidget {
    Q_OBJECT

  public:
    static constexpr double scrimOpacity = 0.22;
    static constexpr int topInset = 8;
    static constexpr int trailingInset = 10;
    static constexpr double smallestScale = 0.2;
    // The spring of the open state: response and damping fraction.
    static constexpr double springResponse = 0.32;
    static constexpr double springDamping = 0.85;

    // Fills the library window's tuner slots with the tuner's button and this layer, on
    // the application's tuner; the window made afterwards shows them.
    static void fillLibraryWindowSlots();
    // The tuner and the metronome panel share the window's corner: opening the panel
    // closes the tuner, and opening the tuner closes the panel at once, without its spring.
    // Holds while the layer lives.
    static void closeEachOther(TunerModel& tuner, MetronomeModel& metronome,
                               MetronomePanelLayer& layer);

    // Covers `content` (the library window's content) and follows its size.
    TunerPanelLayer(TunerModel& tuner, UserDefaults& defaults, QWidget* content);
    ~TunerPanelLayer() override;

    // The card stands below the bar (the window's toolbar), so the bar's buttons stay in
    // sight; without one, at the top inset.
    void keepBelow(QWidget* bar);

    TunerPanel* panel() const { return panel_; }
    // The card's place in the layer.
    QRect cardRect() const;
    // How far the card has come in: 0 gone, 1 in place.
    double progress() const { return progress_; }
    QVariantAnimation* transition() const { return transition_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();
    void setProgress(double progress);

    QPointer<TunerModel> tuner_;
    QWidget* content_;
    QPointer<QWidget> bar_;
    // Where the focus was before the tuner opened; it goes back there when it closes.
    QPointer<QWidget> focusBefore_;
    TunerPanel* panel_;
    QVariantAnimation* transition_;
    double progress_ = 0;
    QPixmap card_;  // the card while it springs
};

}  // namespace cadrillo
