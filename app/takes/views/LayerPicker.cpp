/*
 * Lists takes as check boxes and hands the ids of the ticked ones to a callback. Box i belongs to
 * take i, so boxes_ and takes_ must keep the same length and order; chosen() depends on that and
 * returns ids in list order, not in the order of ticking. The button and the Return key both end
 * in record(). The panel doesn't close itself: that is left to the callback.
 */
#include "app/takes/views/LayerPicker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/MenuText.h"

namespace cadrillo {

LayerPicker::LayerPicker(const std::vector<Take>& takes,
                         std::function<void(std::vector<UUID>)> onRecord, QWidget* parent)
    : QWidget(parent), takes_(takes), onRecord_(std::move(onRecord)) {
    setObjectName("layerPicker");
    setFixedWidth(panelWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* headline = new QLabel("Play these while recording:");
    headline->setFont(systemFont(13, QFont::DemiBold));
    column->addWidget(headline);

    auto* list = new QWidget;
    auto* boxes = new QVBoxLayout(list);
    boxes->setContentsMargins(0, 0, 0, 0);
    boxes->setSpacing(8);
    for (const Take& take : takes_) {
        auto* box = new QCheckBox(MenuText::asIs(take.title));
        // record_ is only created further down, so no box may be ticked before the constructor has
        // got that far.
        connect(box, &QCheckBox::toggled, this, [this] { record_->setEnabled(!chosen().empty()); });
        boxes_.push_back(box);
        boxes->addWidget(box);
    }
    boxes->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(list);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setMaximumHeight(listHeight);
    // Measured once the boxes are in: a list 100 pixels high gets 100, while one of 400 is held at
    // 240 and scrolls.
    scroll->setMinimumHeight(std::min(listHeight, list->sizeHint().height()));
    column->addWidget(scroll);

    auto* caption = new QLabel("Headphones keep the other takes out of the new recording.");
    caption->setWordWrap(true);
    caption->setFont(systemFont(11));
    Color::setTextColor(caption, Color::mutedInk());
    column->addWidget(caption);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    record_ = new QPushButton("Record");
    record_->setDefault(true);
    record_->setEnabled(false);
    connect(record_, &QPushButton::clicked, this, &LayerPicker::record);
    buttons->addWidget(record_);
    column->addLayout(buttons);
}

std::vector<UUID> LayerPicker::chosen() const {
    std::vector<UUID> out;
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        if (boxes_[i]->isChecked()) out.push_back(takes_[i].id);
    return out;
}

void LayerPicker::keyPressEvent(QKeyEvent* event) {
    // Qt lets Return press a default button only inside a QDialog, and this is a plain widget, so
    // the key is handled here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        record();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LayerPicker::record() {
    const auto ids = chosen();
    // The key gets here even while the button is disabled, so an empty choice has to be turned
    // away again.
    if (ids.empty() || !onRecord_) return;
    onRecord_(ids);
}

}  // namespace cadrillo
