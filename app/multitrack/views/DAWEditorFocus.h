#pragma once

// The multitrack timeline as the Edit menu's focused editor: Undo and Redo name the tops of
// the session's stacks, and the six edit actions act on the selected regions. It offers
// nothing while no session can be edited.

#include <optional>
#include <string>

#include "app/roll/views/FocusedEditor.h"

namespace cadrillo {

class DAWModel;
class DAWClipOperations;

class DAWEditorFocus : public FocusedEditor {
  public:
    DAWEditorFocus(DAWModel& model, DAWClipOperations& operations)
        : model_(model), operations_(operations) {}

    Kind editorKind() const override { return Kind::dawEditor; }
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    bool perform(Action action) override;

    // Carries the action out on the model; false for the actions it doesn't take.
    static bool perform(Action action, DAWModel& model, DAWClipOperations& operations);

  private:
    DAWModel& model_;
    DAWClipOperations& operations_;
};

}  // namespace cadrillo
