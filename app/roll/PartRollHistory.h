#pragma once

// The history of a part's roll host: the parts model's undo history of the part.

#include "app/roll/RollHistory.h"

namespace cadrillo {

class PartRollHost;

class PartRollHistory final : public RollHistory {
  public:
    explicit PartRollHistory(PartRollHost& host) : host_(host) {}

    bool canUndo() const override;
    bool canRedo() const override;
    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;
    const std::optional<std::vector<HistoryName>>& historyNames() const override;
    void goToHistoryEntry(std::int64_t position) override;

  private:
    PartRollHost& host_;
};

}  // namespace cadrillo
