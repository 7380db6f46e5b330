#pragma once

// What the key strip of the chords card knows: the key finder's reading of the card's
// text as it stood 0.5 s after its last change (on the app clock). Each change restarts
// the wait, so only the newest text is ever analysed; the text first read from the file
// is analysed at once. Until the first analysis, and while the text holds no chord, there
// is none, and markers are switched off.

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/base/AppClock.h"
#include "core/theory/KeyFinder.h"

namespace cadrillo {

class KeyStripModel : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds pause{500};
    static constexpr const char* hint = "Type chords like Em C G D and the key shows up here.";
    static constexpr const char* showLabel = "Show Markers";
    static constexpr const char* hideLabel = "Hide Markers";
    static constexpr const char* toggleHelp =
        "Show the chords with key changes marked in the margin and outside chords highlighted";

    explicit KeyStripModel(std::shared_ptr<AppClock> clock, QObject* parent = nullptr);

    const std::string& text() const { return text_; }
    // A new text restarts the wait while the strip runs.
    void setText(const std::string& text);
    // The text first read from the card's file is read at once, so the key shows with it
    // rather than half a second after the page did; a later read waits as a change does.
    void setReadText(const std::string& text);
    // The strip came on screen: the wait starts, unless its text has been read already;
    // it went away: the wait is dropped.
    void start();
    void stop();
    bool isWaiting() const { return timer_ != nullptr; }

    const std::optional<KeyAnalysis>& analysis() const { return analysis_; }
    // The key and its changes, as the key finder writes them.
    QString keyLine() const;
    // "(a guess)", and " · n outside chord(s)" when there are any.
    QString caption() const;
    static QString caption(const KeyAnalysis& analysis);

  signals:
    void analysisChanged();
    // An analysis came out empty: the card goes back to its editor.
    void noChordsFound();

  private:
    void analyse();

    std::shared_ptr<AppClock> clock_;
    std::string text_;
    bool running_ = false;
    std::shared_ptr<AppClock::Timer> timer_;
    std::optional<KeyAnalysis> analysis_;
    // The text the analysis is of, none before the first.
    std::optional<std::string> analysedText_;
};

}  // namespace cadrillo
