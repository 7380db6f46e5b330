/*
 * Stacks a message and, when a factory is registered, the drop zone it makes, centred between two
 * equal stretches. The factory is one value for the whole process and is read in the constructor,
 * so it must be set before a pane is built.
 */
#include "app/kit/EmptyDetail.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"

namespace cadrillo {

namespace {

// Built on the first call, so it exists whenever a factory is registered.
EmptyDetail::DropZoneFactory& dropZoneFactory() {
    static EmptyDetail::DropZoneFactory factory;
    return factory;
}

}  // namespace

void EmptyDetail::setDropZoneFactory(DropZoneFactory factory) {
    dropZoneFactory() = std::move(factory);
}

EmptyDetail::EmptyDetail(LibraryImports& imports, QWidget* parent)
    : QWidget(parent),
      message_(new QLabel(QStringLiteral("Pick a song, album or project."), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(spacing);
    column->addStretch(1);
    message_->setFont(Font::text(textSize));
    message_->setAlignment(Qt::AlignCenter);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    if (dropZoneFactory()) {
        // The factory has to return a widget, since its width is capped at once.
        dropZone_ = dropZoneFactory()(imports, this);
        dropZone_->setMaximumWidth(dropZoneWidth);
        column->addWidget(dropZone_, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    Color::followTone(this, [this] { Color::setTextColor(message_, Color::mutedInk()); });
}

}  // namespace cadrillo
