/*
 * Two small marks for song titles: a badge that shows itself while its song is in the cloud files'
 * offline set, and a title row that can end in a cymbal. The badge follows the set through a
 * signal, whereas the row's arriving state is fixed when it is built.
 */
#include "app/window/OfflineBadge.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/kit/Color.h"
#include "app/kit/SymbolIcons.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/window/LoadingCymbal.h"

namespace cadrillo {

OfflineBadge::OfflineBadge(LibraryCloudFiles& cloudFiles, const UUID& songID, QWidget* parent)
    : QWidget(parent), cloudFiles_(cloudFiles), songID_(songID) {
    setFixedSize(static_cast<int>(symbolSize), static_cast<int>(symbolSize));
    setToolTip(QStringLiteral(
        "Using the offline copy on this device: the synced folder is slow or offline."));
    setAccessibleName(QStringLiteral("Using offline copy"));
    connect(&cloudFiles_, &LibraryCloudFiles::offlineSongIDsChanged, this, &OfflineBadge::refresh);
    Color::followTone(this);
    // The signal reports only later changes, so the starting visibility is worked out here.
    refresh();
}

bool OfflineBadge::isShown() const {
    // Asks the model each time instead of keeping a copy, so the badge holds a reference that must
    // stay valid as long as it lives.
    return cloudFiles_.offlineSongIDs().contains(songID_);
}

void OfflineBadge::refresh() {
    setVisible(isShown());
}

void OfflineBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, SymbolIcons::symbol("icloud.slash", symbolSize, Color::mutedInk(), 2));
}

ArrivingTitle::ArrivingTitle(const QString& title, bool arriving, QWidget* parent)
    : QWidget(parent), label_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    label_->setTextFormat(Qt::PlainText);
    label_->setText(title);
    label_->setMinimumWidth(0);
    // Ignoring the text's own width lets a long title be squeezed by the row instead of forcing it
    // wider.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label_, 1);
    if (arriving) {
        cymbal_ = new LoadingCymbal(cymbalSize, Color::defaultAccent(), this);
        cymbal_->setToolTip(QStringLiteral("Still loading from Cadrillo Cloud"));
        row->addWidget(cymbal_, 0, Qt::AlignVCenter);
    }
}

}  // namespace cadrillo
