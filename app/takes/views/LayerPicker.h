#pragma once

// The panel under "Record Over…": earlier takes to tick, which play as layers while the
// new take is recorded. It records nothing itself: Record hands the ticked ids on.

#include <QWidget>

#include <functional>
#include <set>
#include <vector>

#include "core/model/Take.h"

class QCheckBox;
class QPushButton;

namespace cadrillo {

class LayerPicker : public QWidget {
    Q_OBJECT

  public:
    static constexpr int panelWidth = 320;
    static constexpr int listHeight = 240;

    LayerPicker(const std::vector<Take>& takes, std::function<void(std::vector<UUID>)> onRecord,
                QWidget* parent = nullptr);

    const std::vector<QCheckBox*>& boxes() const { return boxes_; }
    QPushButton* recordButton() const { return record_; }
    std::vector<UUID> chosen() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void record();

    std::vector<Take> takes_;
    std::function<void(std::vector<UUID>)> onRecord_;
    std::vector<QCheckBox*> boxes_;
    QPushButton* record_;
};

}  // namespace cadrillo
