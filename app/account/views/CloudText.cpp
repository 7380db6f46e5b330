/*
 * Makes the word-wrapping labels of the account screens and the gaps between them.
 */
#include "app/account/views/CloudText.h"

#include <QBoxLayout>

#include "app/kit/Color.h"

namespace cadrillo {

QLabel* toneLabel(const QString& text, const QFont& font, ToneColor color, Qt::Alignment alignment,
                  QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    // The closure keeps its own copy of the colour function and calls it on each run, so the label
    // gets the colour of the current tone.
    Color::followTone(label,
                      [label, color = std::move(color)] { Color::setTextColor(label, color()); });
    return label;
}

void addSpace(QLayout* layout, int points) {
    // A layout that is not a box layout gets no space; the call then does nothing.
    if (auto* box = qobject_cast<QBoxLayout*>(layout)) box->addSpacing(points);
}

}  // namespace cadrillo
