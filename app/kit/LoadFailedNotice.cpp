/*
 * Puts a warning label and a flat "Try Again" button in one row, and calls the given function on
 * each click. The notice neither hides nor changes itself afterwards; that is left to its owner.
 */
#include "app/kit/LoadFailedNotice.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/kit/BundledFonts.h"
#include "app/kit/Color.h"
#include "app/kit/PageAccent.h"
#include "app/kit/SymbolLabel.h"

namespace cadrillo {

QString LoadFailedNotice::text(const QString& fileName) {
    return QStringLiteral("Couldn't read %1. Nothing will be saved until it loads.").arg(fileName);
}

LoadFailedNotice::LoadFailedNotice(const QString& fileName, std::function<void()> retry,
                                   QWidget* parent)
    : QWidget(parent),
      label_(new SymbolLabel("exclamationmark.triangle", text(fileName), Font::text(Font::label),
                             &Color::mutedInk, this)),
      tryAgain_(new QPushButton(QStringLiteral("Try Again"), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The label takes all the spare width, the button only its own.
    row->addWidget(label_, 1);
    row->addWidget(tryAgain_, 0, Qt::AlignVCenter);
    tryAgain_->setFlat(true);
    tryAgain_->setCursor(Qt::PointingHandCursor);
    // The accent is looked up inside the callback, so each run uses the one then in force.
    Color::followTone(this, [this] { Color::setTextColor(tryAgain_, PageAccent::of(this)); });
    connect(tryAgain_, &QPushButton::clicked, this, [retry = std::move(retry)] {
        // Calling an empty std::function would throw, so a notice made without one ignores the
        // click.
        if (retry) retry();
    });
}

}  // namespace cadrillo
