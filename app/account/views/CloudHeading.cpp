/*
 * Stacks a centred title over an optional lead line, with the size parameter applying to the title
 * alone.
 */
#include "app/account/views/CloudHeading.h"

#include <QBoxLayout>

#include "app/account/views/CloudText.h"
#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

CloudHeading::CloudHeading(const QString& title, std::optional<QString> lead, double size,
                           QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    title_ = toneLabel(title, Font::title(size), &Color::ink, Qt::AlignHCenter);
    title_->setAccessibleName(title);
    layout->addWidget(title_);
    // Without a lead no second label is added, so the layout puts no spacing under the title and
    // lead_ stays null.
    if (lead) {
        lead_ = toneLabel(*lead, systemFont(leadSize), &Color::mutedInk, Qt::AlignHCenter);
        layout->addWidget(lead_);
    }
    setAccessibleDescription(QStringLiteral("heading"));
}

}  // namespace cadrillo
