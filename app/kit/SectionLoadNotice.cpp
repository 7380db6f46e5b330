/*
 * Reads the load state once, as it is built, and holds at most one child notice to match. It does
 * not follow later changes: a new state needs a new SectionLoadNotice.
 */
#include "app/kit/SectionLoadNotice.h"

#include <QVBoxLayout>

#include "app/kit/LoadFailedNotice.h"
#include "app/kit/StillLoadingLabel.h"

namespace cadrillo {

SectionLoadNotice::SectionLoadNotice(const SectionLoad& load, const QString& fileName,
                                     std::function<void()> retry, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch (load.kind()) {
        case SectionLoad::Kind::loaded:
            break;
        case SectionLoad::Kind::failed:
            // The failure's own message is not shown; the file's name says enough.
            shown_ = new LoadFailedNotice(fileName, std::move(retry), this);
            break;
        case SectionLoad::Kind::arriving:
            shown_ = new StillLoadingLabel(
                fileName + QStringLiteral(" is still loading from Cadrillo\u2026"),
                stillLoadingSize, this);
            break;
    }
    if (shown_)
        layout->addWidget(shown_);
    else
        setFixedHeight(0);
}

}  // namespace cadrillo
