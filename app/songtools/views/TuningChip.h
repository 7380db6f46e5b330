#pragma once

// The song header's tuning and capo chip: the caption of the song's chord-shapes
// document ("Drop D · Capo 2"), read on the pool, nothing at all in standard tuning without
// a capo or until the document is read. A click
// asks the song's Chord Shapes card to open its tuning popover, adding the card to the
// song first when the song lacks it.

#include <QAbstractButton>

#include <cstdint>
#include <optional>
#include <string>

#include "core/library/SongNode.h"

namespace cadrillo {

class LibrarySelection;
class LibraryTexts;
class SongRecords;

class TuningChip : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int inset = 10;
    static constexpr int minimumHeight = 28;
    static constexpr const char* helpText = "Tuning and capo (set under Chord Shapes)";

    // `file`: the chord-shapes document in the song's folder.
    TuningChip(LibraryTexts& texts, SongRecords& records, LibrarySelection& selection,
               SongNode song, std::string file, QWidget* parent = nullptr);

    // Another song (or the same one refreshed); its caption is read again when the song
    // is another.
    void setSong(const SongNode& song);
    const std::optional<QString>& summary() const { return summary_; }
    // The document is being read on the pool for the caption.
    bool isReading() const { return shownRead_ != askedRead_; }

    void loadSummary();
    void requestTuning();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // The read for the caption came back.
    void summaryRead();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void showSummary(const std::optional<std::string>& text);

    LibraryTexts& texts_;
    SongRecords& records_;
    LibrarySelection& selection_;
    SongNode song_;
    std::string file_;
    std::optional<QString> summary_;
    // Only the last read asked for is shown.
    std::uint64_t askedRead_ = 0;
    std::uint64_t shownRead_ = 0;
};

}  // namespace cadrillo
