#pragma once

// The full player's lyrics panel: the current song's lyrics, large; or, when the song
// follows its takes and the playing take carries timings or chords that fit, the synced
// lyrics view that follows the playback (made by whoever registered it; without one the
// plain lyrics show).

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "core/model/Take.h"
#include "core/theory/ChordShapesDocument.h"

class QLabel;

namespace cadrillo {

class NowPlayingModel;
class AppModel;
class LibraryTexts;

class LyricsPanel : public QWidget {
    Q_OBJECT

  public:
    // What the synced lyrics view is made from.
    struct Synced {
        Take take;
        std::string lyrics;
        ChordShapesDocument shapes;
        QColor ink;
        QColor faint;
        NowPlayingModel* player = nullptr;
    };
    using SyncedFactory = std::function<QWidget*(const Synced&, QWidget* parent)>;
    static void setSyncedLyricsFactory(SyncedFactory factory);

    // What the panel shows for the current item, read afresh.
    struct Reading {
        std::string lyrics;                // trimmed; empty when missing
        std::optional<Take> followedTake;  // only when the song's follow is on
        bool readShapes = false;           // "chord-shapes.md" was read
        std::optional<Synced> synced;      // set when the take follows
    };
    static Reading read(NowPlayingModel& player, AppModel& model, LibraryTexts& texts,
                        const QColor& ink);

    LyricsPanel(NowPlayingModel& player, AppModel& model, LibraryTexts& texts, const QColor& ink,
                QWidget* parent = nullptr);

    // The plain text shown, when the plain lyrics show.
    QLabel* plainText() const { return text_; }
    QWidget* syncedView() const { return synced_; }

  private:
    void rebuild();

    NowPlayingModel& player_;
    AppModel& model_;
    LibraryTexts& texts_;
    QColor ink_;
    QWidget* body_ = nullptr;
    QLabel* text_ = nullptr;
    QWidget* synced_ = nullptr;
};

}  // namespace cadrillo
