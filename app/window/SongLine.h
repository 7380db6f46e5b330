#pragma once

// The song list of the library pages. SongLine is one row: compact (title over a stage
// line, checklist progress at the end) or detailed (title, stage, tempo, key and
// checklist columns), either one optionally numbered. A click anywhere in the row
// selects its song. SongLineHeader titles the detailed columns; ProgressBadge is a
// checklist's "done/total".

#include <QAbstractButton>
#include <QLabel>
#include <QString>

#include <optional>

#include "core/library/SongNode.h"
#include "core/model/ChecklistDocument.h"
#include "core/model/SongMeta.h"

namespace cadrillo {

class LibraryCloudFiles;
class LibrarySelection;

class ProgressBadge : public QLabel {
    Q_OBJECT

  public:
    explicit ProgressBadge(ChecklistProgress progress, QWidget* parent = nullptr);

    // "2/5"; empty when the checklist has no items.
    static QString badgeText(ChecklistProgress progress);
    const ChecklistProgress& progress() const { return progress_; }

  private:
    ChecklistProgress progress_;
};

class SongLine : public QAbstractButton {
    Q_OBJECT

  public:
    static constexpr int spacing = 12;
    static constexpr int minimumRowHeight = 38;
    static constexpr int numberWidth = 22;
    static constexpr int stageWidth = 110;
    static constexpr int tempoWidth = 44;
    static constexpr int keyWidth = 120;
    static constexpr int checklistWidth = 70;

    SongLine(LibraryCloudFiles& cloudFiles, LibrarySelection& selection, SongNode song,
             std::optional<int> number, bool showsDetails, QWidget* parent = nullptr);

    const SongNode& song() const { return song_; }
    std::optional<int> number() const { return number_; }
    bool showsDetails() const { return showsDetails_; }
    bool isHovering() const { return hovering_; }

    // "Idea", "Writing", … "Done".
    static QString stageName(SongStatus status);
    // The compact row's second line: "Recording · 120 BPM · Am".
    static QString stageLine(const SongMeta& meta);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    LibraryCloudFiles& cloudFiles_;
    LibrarySelection& selection_;
    SongNode song_;
    std::optional<int> number_;
    bool showsDetails_;
    bool hovering_ = false;
};

// The titles over detailed, numbered rows: "#", "Title", "Stage", "BPM", "Key",
// "Checklist", each over its column.
class SongLineHeader : public QWidget {
    Q_OBJECT

  public:
    explicit SongLineHeader(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace cadrillo
