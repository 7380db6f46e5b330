#pragma once

// A click on the page where no control takes it ends text editing in its window: the
// focused field loses focus (and an editable title commits its draft).

class QWidget;

namespace cadrillo {

void endsEditingOnBlankClick(QWidget* page);

}  // namespace cadrillo
