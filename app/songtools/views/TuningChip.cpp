/*
 * Draws a clickable capsule with a caption worked out from a document that is read asynchronously.
 * loadSummary numbers each read and showSummary turns the answer into summary_, which decides the
 * text, the size and whether the chip is visible. A click goes to requestTuning, which changes the
 * song's record if needed and then posts the request in selection_.
 */
#include "app/songtools/views/TuningChip.h"

#include <QPainter>

#include <algorithm>

#include "app/kit/Color.h"
#include "app/library/LibrarySelection.h"
#include "app/library/LibraryTexts.h"
#include "app/library/SongRecords.h"
#include "core/model/BuiltInSection.h"
#include "core/theory/ChordShapesDocument.h"

namespace cadrillo {

TuningChip::TuningChip(LibraryTexts& texts, SongRecords& records, LibrarySelection& selection,
                       SongNode song, std::string file, QWidget* parent)
    : QAbstractButton(parent),
      texts_(texts),
      records_(records),
      selection_(selection),
      song_(std::move(song)),
      file_(std::move(file)) {
    setToolTip(helpText);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &TuningChip::requestTuning);
    connect(&texts, &LibraryTexts::refreshTokenChanged, this, &TuningChip::loadSummary);
    connect(&texts, &LibraryTexts::chordShapesRevisionChanged, this, &TuningChip::loadSummary);
    Color::followTone(this);
    // Hides the chip until the first read answers.
    showSummary(std::nullopt);
    loadSummary();
}

void TuningChip::setSong(const SongNode& song) {
    // The ids are compared before song_ is overwritten. The same song still replaces the record,
    // because requestTuning looks at its section order.
    const bool another = song.id() != song_.id();
    song_ = song;
    if (another) loadSummary();
}

// Reads can overlap, and only the latest may show. If reads 4 and 5 are both under way, answer 4
// is dropped and answer 5 sets shownRead_ to 5, which ends isReading. The old caption stays until
// then.
void TuningChip::loadSummary() {
    const std::uint64_t read = ++askedRead_;
    texts_.readTextLater(file_, PackageRef::song(song_.id()), this,
                         [this, read](std::optional<std::string> text) {
                             if (read != askedRead_) return;
                             shownRead_ = read;
                             showSummary(text);
                             emit summaryRead();
                         });
}

void TuningChip::showSummary(const std::optional<std::string>& text) {
    std::optional<QString> summary;
    // A missing or empty document is not parsed and counts as having no caption.
    if (text && !text->empty()) {
        const auto caption = tuningAndCapoCaption(ChordShapesDocument::parse(*text), false);
        if (!caption.empty()) summary = QString::fromStdString(caption);
    }
    summary_ = summary;
    setText(summary.value_or(QString()));
    setVisible(summary.has_value());
    updateGeometry();
    update();
}

void TuningChip::requestTuning() {
    const std::string_view section = sectionID(BuiltInSection::chordShapes);
    const auto& order = song_.meta.sectionOrder;
    // The section is added before the request is posted, so that the song has the card the request
    // is meant for.
    if (std::find(order.begin(), order.end(), section) == order.end())
        records_.changeSong(song_.id(), [section](SongMeta& meta) { meta.addSection(section); });
    selection_.setTuningRequest(song_.id());
}

// A caption 90 wide and 16 high gives 110 by 28; without a caption the chip takes no room.
QSize TuningChip::sizeHint() const {
    if (!summary_) return {0, 0};
    const QSize text = fontMetrics().size(Qt::TextSingleLine, *summary_);
    return {text.width() + 2 * inset, std::max(minimumHeight, text.height())};
}

void TuningChip::paintEvent(QPaintEvent*) {
    if (!summary_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Color::cardFill());
    const QRectF capsule = rect();
    // Half the height as radius makes the ends round: 14 for a chip 28 high.
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Color::ink());
    painter.drawText(rect().adjusted(inset, 0, -inset, 0), Qt::AlignCenter, *summary_);
}

}  // namespace cadrillo
