#pragma once

// The scroll area and edge fade shared by the full player's side panels, so that every
// panel scrolls and fades out the same way over the backdrop.

class QScrollArea;
class QWidget;

namespace cadrillo {

// The side panels' scroll area: vertical, without frame or visible scroll bars, over the
// full player's backdrop.
QScrollArea* panelScrollArea(QWidget* parent);
// Fades the view to clear at both ends: clear at 0, whole from 6 % to 90 %, clear at 1.
void fadeAtEnds(QWidget* view);

}  // namespace cadrillo
