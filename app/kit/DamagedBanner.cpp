/*
 * Shows the notice as one symbol label that fills the banner without margins; text() makes the
 * wording without needing a widget.
 */
#include "app/kit/DamagedBanner.h"

#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/SymbolLabel.h"

namespace cadrillo {

QString DamagedBanner::text(const QString& kind, const QString& fileName) {
    // One arg() call fills the three places in a single pass, so a "%2" inside a name stays as it
    // is.
    return QStringLiteral(
               "This %1's settings file (%2) couldn't be read, so defaults are shown. "
               "Your next change saves a fresh copy; the old file is kept as %3.damaged")
        .arg(kind, fileName, fileName);
}

DamagedBanner::DamagedBanner(const QString& kind, const QString& fileName, QWidget* parent)
    : QWidget(parent),
      label_(new SymbolLabel("exclamationmark.triangle", text(kind, fileName),
                             Font::text(Font::label), &Color::mutedInk, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label_);
}

}  // namespace cadrillo
