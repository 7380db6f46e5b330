/*
 * Puts off building the roll until the first show event, which makes the controller and then the
 * body that reads it. Until then an editable setting is only stored; showEvent passes it on.
 */
#include "app/roll/views/RollEditor.h"

#include <QVBoxLayout>

#include "app/roll/RollController.h"
#include "app/roll/views/RollBody.h"

namespace cadrillo {

RollEditor::RollEditor(std::shared_ptr<RollHost> host, bool editable, UserDefaults& defaults,
                       AppClock& clock, QWidget* parent)
    : QWidget(parent),
      host_(std::move(host)),
      editable_(editable),
      defaults_(defaults),
      clock_(clock) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Members are destroyed before QWidget deletes its children, so without this delete roll_ would go
// first.
RollEditor::~RollEditor() {
    // The body reads the controller to its end.
    delete body_;
}

void RollEditor::setEditable(bool editable) {
    editable_ = editable;
    if (roll_ && roll_->editable() != editable) roll_->setEditable(editable);
}

void RollEditor::showEvent(QShowEvent* event) {
    if (!roll_) {
        roll_ = std::make_unique<RollController>(*host_, defaults_, clock_, false);
        body_ = new RollBody(*roll_, defaults_, this);
        layout()->addWidget(body_);
    }
    if (roll_->editable() != editable_) roll_->setEditable(editable_);
    QWidget::showEvent(event);
}

}  // namespace cadrillo
