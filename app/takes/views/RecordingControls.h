#pragma once

// The recording controls in the Takes card's header: record over earlier takes, import,
// the input and output pickers, the click toggle, the record button and the section's
// menu. They hold no state: what they show comes from the takes and metronome models.

#include <QWidget>

#include <functional>

#include "core/library/SongNode.h"

class QToolButton;

namespace cadrillo {

class InputPicker;
class LayerPicker;
class OutputPicker;
class MetronomeModel;
class TakesModel;
class UserDefaults;

class RecordingControls : public QWidget {
    Q_OBJECT

  public:
    RecordingControls(TakesModel& takes, MetronomeModel& metronome, UserDefaults& defaults,
                      QWidget* menu, QWidget* parent = nullptr);

    void setSong(const SongNode& song);
    // The import button's action.
    std::function<void()> onImport;

    QToolButton* layersButton() const { return layers_; }
    QToolButton* importButton() const { return import_; }
    InputPicker* inputPicker() const { return input_; }
    OutputPicker* outputPicker() const { return output_; }
    QToolButton* clickToggle() const { return click_; }
    QToolButton* recordButton() const { return record_; }
    // The open layer picker, none while closed.
    LayerPicker* layerPicker() const { return picker_; }
    void openLayerPicker();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh();

    TakesModel& takes_;
    MetronomeModel& metronome_;
    SongNode song_;
    QToolButton* layers_;
    QToolButton* import_;
    InputPicker* input_;
    OutputPicker* output_;
    QToolButton* click_;
    QToolButton* record_;
    LayerPicker* picker_ = nullptr;
};

}  // namespace cadrillo
