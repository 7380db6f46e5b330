#pragma once

class QScrollArea;
class QWidget;

namespace cadrillo {

// The side panels' scroll area: vertical, without frame or visible scroll bars, over the
// full player's backdrop.
QScrollArea* panelScrollArea(QWidget* parent);

}  // namespace cadrillo
