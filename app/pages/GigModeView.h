#pragma once

// The stage view of a set list: one song at a time, large, with its lyrics, moved
// through by the arrow keys, the chevrons or a horizontal swipe. Arriving at a library
// song with a tempo sets the metronome to the song; the click itself is left alone.

#include <QDialog>

#include <map>
#include <optional>
#include <string>

#include "core/model/SetList.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace cadrillo {

class MetronomeModel;
struct LibraryModels;
struct SongNode;

class GigModeView : public QDialog {
    Q_OBJECT

  public:
    static constexpr double swipeDistance = 60;
    static constexpr double dragMinimum = 40;

    GigModeView(SetList list, int start, LibraryModels& models, MetronomeModel& metronome,
                QWidget* parent = nullptr);

    int index() const { return index_; }
    int songCount() const { return static_cast<int>(songs_.size()); }
    // Moves by one song; nothing past either end.
    void step(int delta);
    // A horizontal drag that ended this far from where it began.
    void dragEnded(double translation);
    // The lyrics read so far, by position.
    const std::map<int, std::string>& lyrics() const { return lyrics_; }
    // How many reads of lyrics files were started.
    int readsStarted() const { return readsStarted_; }

    QLabel* counterLabel() const { return counter_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QLabel* noteLabel() const { return note_; }
    QLabel* nextLabel() const { return next_; }
    QLabel* lyricsLabel() const { return lyricsText_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return nextButton_; }
    QPushButton* doneButton() const { return done_; }
    QWidget* songBlock() const { return block_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    const SongNode* songAt(int position) const;
    void prepareSong();
    void refresh();

    SetList list_;
    std::vector<SetListSong> songs_;
    LibraryModels& models_;
    MetronomeModel& metronome_;
    int index_ = 0;
    std::map<int, std::string> lyrics_;
    int readsStarted_ = 0;
    std::optional<QPointF> dragStart_;

    QLabel* counter_;
    QPushButton* previous_;
    QPushButton* nextButton_;
    QPushButton* done_;
    QWidget* block_;
    QLabel* title_;
    QLabel* detail_;
    QLabel* note_;
    QLabel* next_;
    QScrollArea* scroll_;
    QLabel* lyricsText_;
};

}  // namespace cadrillo
