#pragma once

// Find Key of one song: on a click, the open editors save what they hold, and 0.05 s
// later (on the app clock) the song's chords text is read, or when it holds no chord its
// chord-shapes text, and the key finder guesses the key. The outcome opens the popover;
// "Use" hands the key's name to the owner, after asking when the song already has
// another key.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/base/AppClock.h"
#include "core/library/SongNode.h"
#include "core/theory/KeyFinder.h"

namespace cadrillo {

class AppModel;
class LibraryTexts;

class FindKeyModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds readDelay{50};
    static constexpr const char* help = "Find Key: guess the key from this song's chords";
    static constexpr const char* noChordsText =
        "Add chords to the Chords or Chord Shapes section first, and Find Key will guess the "
        "key.";
    static constexpr const char* unreadableText = "Couldn't read this song's chords.";

    struct Outcome {
        enum class Kind { found, noChords, unreadable };
        Kind kind = Kind::noChords;
        std::optional<KeyAnalysis> analysis;  // with `found`
        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // `onUse` stores the key's name as the song's key.
    FindKeyModel(AppModel& model, LibraryTexts& texts, SongNode song,
                 std::function<void(const QString&)> onUse, QObject* parent = nullptr);

    void setSong(const SongNode& song) { song_ = song; }
    const SongNode& song() const { return song_; }

    // The popover is open exactly while there is an outcome.
    const std::optional<Outcome>& result() const { return result_; }
    bool confirmingReplace() const { return confirmingReplace_; }

    // The click: saves the open editors, then reads and guesses after the short wait.
    void find();
    // Reads the song's texts and guesses now.
    Outcome readOutcome() const;
    void use();
    void cancelReplace();
    void replace();
    // The popover went away.
    void dismiss();

    // What the found panel shows.
    QString keyName() const;
    QString runnerUpText() const;
    QString confidenceText() const;
    // "Changes key: " and the change line; empty without spans.
    QString changesText() const;
    QString useTitle() const;
    bool useEnabled() const;
    QString replaceQuestion() const;

  signals:
    void changed();

  private:
    void close();

    AppModel& model_;
    LibraryTexts& texts_;
    SongNode song_;
    std::function<void(const QString&)> onUse_;
    std::optional<Outcome> result_;
    bool confirmingReplace_ = false;
};

}  // namespace cadrillo
