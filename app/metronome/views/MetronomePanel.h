#pragma once

// The metronome's floating card: the tempo as a large number to drag, click to type or
// step; tap tempo; start and stop; the beat dots; a row that ties the tempo to the song
// on screen; and the settings behind a disclosure. Every change goes through the
// metronome's settings and operations, and a save into the song through the song's
// record. Escape closes it.

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace cadrillo {

class BeatDots;
class MetronomeModel;
class AppModel;
class LibrarySelection;
class MetronomeSettingsView;
class SongNode;
class SongRecords;

class MetronomePanel : public QWidget {
    Q_OBJECT

  public:
    static constexpr int panelWidth = 330;

    MetronomePanel(MetronomeModel& metronome, AppModel& model, LibrarySelection& selection,
                   SongRecords& records, double maxHeight, QWidget* parent = nullptr);
    ~MetronomePanel() override;

    // The most height the panel may take; the settings scroll within what is left.
    void setMaxHeight(double maxHeight);
    double maxHeight() const { return maxHeight_; }
    // The height the panel wants within its maximum.
    int preferredHeight() const;

    // The song on screen: the selected song, or the song of the selected part.
    const SongNode* openSong() const;

    // A typed tempo: trimmed of spaces and tabs, a whole decimal number with an optional
    // sign; none for anything else.
    static std::optional<std::int64_t> typedBPM(const QString& text);
    // The tempo change of a drag: one step per 8 points up at a slow speed, twice that
    // above 150 points a second and five times above 300.
    static std::int64_t dragChange(double translationY, double speed);

    BeatDots* dots() const { return dots_; }
    QAbstractButton* slower() const { return slower_; }
    QAbstractButton* faster() const { return faster_; }
    QWidget* tempoNumber() const { return number_; }
    QLabel* metreLine() const { return metre_; }
    QAbstractButton* tapButton() const { return tap_; }
    QAbstractButton* playButton() const { return play_; }
    // The switch or save row; hidden when the song matches.
    QAbstractButton* songRow() const { return songRow_; }
    QAbstractButton* disclosure() const { return disclosure_; }
    bool showingMore() const { return showingMore_; }
    QScrollArea* settingsScroll() const { return settingsScroll_; }
    MetronomeSettingsView* settingsView() const { return settingsView_; }
    // The typing field while the tempo's popover is shown.
    QLineEdit* typingField() const;

    void step(int by);
    void dragChanged(double translationY, double speed);
    void dragEnded();
    void beginTyping();
    void commitTypedBPM();
    void setShowingMore(bool showing);

  signals:
    void preferredHeightChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void refreshTempo();
    void refreshSongRow();
    void fitSettings();

    MetronomeModel& metronome_;
    AppModel& model_;
    LibrarySelection& selection_;
    SongRecords& records_;
    double maxHeight_;
    bool showingMore_ = false;
    std::optional<std::int64_t> dragStartBPM_;
    QVBoxLayout* rows_;
    BeatDots* dots_;
    QAbstractButton* slower_;
    QAbstractButton* faster_;
    QWidget* number_;
    QLabel* metre_;
    QAbstractButton* tap_;
    QAbstractButton* play_;
    QAbstractButton* songRow_;
    QAbstractButton* disclosure_;
    QScrollArea* settingsScroll_;
    MetronomeSettingsView* settingsView_ = nullptr;
    QFrame* popover_ = nullptr;
};

}  // namespace cadrillo
