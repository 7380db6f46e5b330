#pragma once

// The Takes card of a song page: what happens to the song right now (a recording, note
// finding, a follow and its notice, a stem split), then one row per take with the split
// parts of a take folded under it. Its controls go into the section header the page makes.
// The card first shows without its rows and makes them a few a turn of the event loop.
// Its history is the song's deleted takes, which the window's Undo brings back.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "app/kit/PageHistory.h"
#include "app/kit/ViewEnvironment.h"
#include "core/library/SongNode.h"
#include "core/model/Take.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace cadrillo {

class RecordingControls;
class RecordingRow;
class TakeRow;

class TakesSection : public QWidget, public PageHistory {
    Q_OBJECT

  public:
    static constexpr const char* openSplitsKey = "openSplitTakes";
    static constexpr int progressWidth = 160;
    // The rows the first build makes in one turn of the event loop.
    static constexpr std::size_t rowsPerTurn = 2;

    // `menu` is the section's menu; it goes last in the controls.
    TakesSection(const ViewEnvironment& environment, SongNode song, QWidget* menu,
                 QWidget* parent = nullptr);

    // The unfolded take ids in a stored "openSplitTakes" text.
    static std::set<QString> openSplits(const QString& stored);
    // The stored text after toggling one take id: sorted, comma-joined, no empty pieces.
    static QString toggled(const QString& stored, const QString& id);
    // "Splitting “…” into parts… 42%".
    static QString splitText(const QString& title, double progress);

    // The controls for the section header.
    RecordingControls* controls() const { return controls_; }
    // Imports the files as takes of the song, then analyses each new take.
    void importFiles(const std::vector<std::filesystem::path>& files);
    void toggleParts(const UUID& takeID);

    const std::vector<TakeRow*>& rows() const { return rows_; }
    RecordingRow* recordingRow() const { return recording_; }
    QLabel* emptyText() const { return empty_; }
    // The job rows shown now; none when absent.
    QWidget* noteRow() const { return noteRow_; }
    QWidget* followRow() const { return followRow_; }
    QWidget* followNotice() const { return followNotice_; }
    QWidget* splitRow() const { return splitRow_; }
    // The first build has rows still to make.
    bool isBuilding() const { return !pending_.empty(); }

    std::optional<std::string> undoName() const override;
    std::optional<std::string> redoName() const override;
    void undo() override;
    void redo() override;

  signals:
    // The first build made its last row.
    void built();

  private:
    // A row to draw: its take, the take's split parts and whether they show.
    struct RowPlan {
        Take take;
        int parts = 0;
        bool partsOpen = false;
        std::function<void()> onToggle;
    };

    std::vector<RowPlan> plannedRows(const std::vector<Take>& listed);
    void buildSomeRows();
    // Lays the card out anew for the song and the jobs now, keeping the rows that look the same.
    void rebuild();
    void addJobRows();
    void readSong();
    QWidget* jobRow(QWidget* progress, const QString& text, std::function<void()> stop);
    QString storedOpenSplits() const;

    ViewEnvironment environment_;
    SongNode song_;
    RecordingControls* controls_;
    QVBoxLayout* body_;
    std::vector<TakeRow*> rows_;
    RecordingRow* recording_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* noteRow_ = nullptr;
    QWidget* followRow_ = nullptr;
    QWidget* followNotice_ = nullptr;
    QWidget* splitRow_ = nullptr;
    bool rebuildQueued_ = false;
    bool firstBuild_ = true;
    // The rows of the first build not made yet, in order.
    std::vector<RowPlan> pending_;
    QTimer* rowTimer_ = nullptr;
};

}  // namespace cadrillo
