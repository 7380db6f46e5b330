#pragma once

// The strip above the chords card's text: the key the chords point to with its changes,
// "(a guess)" with the count of outside chords, and the "Show Markers" toggle, half a
// second after the user stops typing (KeyStripModel); a hint while no chord is found.
// On one row when that fits the card's width, else the key line above the caption and
// the toggle.

#include <QWidget>

#include <memory>

#include "app/songtools/KeyStripModel.h"

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace cadrillo {

class KeyStrip : public QWidget {
    Q_OBJECT

  public:
    explicit KeyStrip(std::shared_ptr<AppClock> clock, QWidget* parent = nullptr);

    void setText(const QString& text);
    // The card's text as read from its file: the key shows at once.
    void setReadText(const QString& text);
    const KeyStripModel& decisions() const { return model_; }

    // The card's switch between its editor and the marked sheet.
    bool showsMarkers() const { return showsMarkers_; }
    void setShowsMarkers(bool on);

    bool isNarrow() const { return narrow_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* keyLineLabel() const { return keyLine_; }
    QLabel* captionLabel() const { return caption_; }
    QPushButton* toggle() const { return toggle_; }

  signals:
    void showsMarkersChanged(bool on);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showAnalysis();
    void arrange();
    int wideWidth() const;

    KeyStripModel model_;
    bool showsMarkers_ = false;
    bool narrow_ = false;
    QWidget* hintRow_;
    QLabel* hintSymbol_;
    QLabel* hint_;
    QWidget* keyRow_;
    QLabel* keySymbol_;
    QLabel* keyLine_;
    QLabel* caption_;
    QPushButton* toggle_;
    QVBoxLayout* rows_;
    QHBoxLayout* first_;
    QHBoxLayout* second_;
};

}  // namespace cadrillo
