#pragma once

// One take in a song's Takes card: star, play button, editable title with its badges, the
// waveform strip, a column of facts (split parts, tempo guess, layers, length) and the
// take's menu. It reads the take, its analysis and the player through the models and
// changes nothing itself: every action goes through a model, after which the card draws
// new rows from the new snapshot.

#include <QFrame>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/kit/ViewEnvironment.h"
#include "app/takes/views/TakeRowWidgets.h"
#include "core/analysis/TakeAnalysis.h"
#include "core/library/SongNode.h"
#include "core/model/Take.h"

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace cadrillo {

class EditableTitle;
class WaveformView;

class TakeRow : public QFrame {
    Q_OBJECT

  public:
    static constexpr int nestedIndent = 24;
    static constexpr int titleWidth = 230;
    // What the title gives up where the row has no room for all of it: the Takes card on
    // the corkboard at its first size.
    static constexpr int narrowTitleWidth = 120;
    static constexpr int factsWidth = 210;
    // Less of the waveform than this beside the facts, and they go on a line of their own.
    static constexpr int minimumWaveWidth = 60;
    static constexpr const char* tempoHelp =
        "A guess from the audio. Use the menu to set the song's tempo from it.";

    // The sheets a row opens that belong to the areas above this one, installed by the
    // application: the bars-and-beats sheet, the split sheet and the export sheet.
    using SheetOpener =
        std::function<void(const ViewEnvironment&, const Take&, const SongNode&, QWidget* parent)>;
    struct Sheets {
        SheetOpener beats;
        SheetOpener split;
        SheetOpener exportTake;
    };
    static void setSheets(Sheets sheets);
    static const Sheets& sheets();

    TakeRow(const ViewEnvironment& environment, Take take, SongNode song, int partCount,
            bool partsOpen, std::function<void()> onToggleParts, QWidget* parent = nullptr);

    // "96 BPM" for a take with a tempo, else the analysis's guess at the level of the take's
    // beats, or folded to the song's tempo.
    static std::optional<QString> tempoText(const Take& take, const SongMeta& song,
                                            const std::optional<TakeAnalysis>& analysis);
    // The titles of the takes recorded under this one, or "other takes".
    static QString layersText(const Take& take, const std::vector<Take>& songTakes);
    // Split off a take that the song still lists.
    static bool isNestedPart(const Take& take, const std::vector<Take>& songTakes);

    // Whether a row made for these would show what this one shows; the card then keeps this
    // row, handing it the song (`setSong`) for what it does, rather than drawing it anew.
    bool looksAsDrawnFor(const Take& take, const SongNode& song, int partCount,
                         bool partsOpen) const;
    void setSong(SongNode song) { song_ = std::move(song); }

    const Take& take() const { return take_; }
    const SongNode& song() const { return song_; }
    const ViewEnvironment& environment() const { return environment_; }
    std::vector<Take> songTakes() const { return song_.takes(); }
    std::optional<TakeAnalysis> analysis() const;
    bool isCurrent() const;
    bool isChordsTake() const;
    bool isPlaying() const;

    // The row's actions.
    void play(bool withLayers);
    void toggleStar();
    void rename(const QString& title);
    void seek(double fraction);
    void useTempo(std::int64_t bpm);
    void setSongTempo(std::int64_t bpm);
    void writeChordSheet();
    void clearFollow();
    void deleteTake();
    void showInFileManager();
    // Notes from this take or one of its parts, into a new part.
    void findNotes(const Take& source, std::optional<StemPart> part);

    // ---- Companion: the row's widgets ----
    const TakeRowWidgets& widgets() const { return widgets_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    void placeFacts();
    void askToReplaceTempo(std::int64_t bpm);

    ViewEnvironment environment_;
    Take take_;
    SongNode song_;
    int partCount_;
    bool partsOpen_;
    std::function<void()> onToggleParts_;

    TakeRowWidgets widgets_;
    // The rounded ground behind the row's controls.
    QFrame* card_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QWidget* facts_ = nullptr;
    // What the card's fill and the play button were drawn for: played and the accent.
    std::optional<std::pair<bool, QRgb>> drawnPlaying_;
};

}  // namespace cadrillo
