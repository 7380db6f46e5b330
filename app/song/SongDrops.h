#pragma once

// What is dropped on a song page: audio files become takes, MIDI files parts, and a MIDI
// file's tempo asks whether the song takes it. Made beside the page, which must outlive it.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>

#include "app/parts/MIDIImportQuestion.h"

namespace cadrillo {

class SongPageModel;

class SongDrops : public QObject {
    Q_OBJECT

  public:
    static constexpr std::string_view dropHintText = "Drop audio to add takes, MIDI to add parts";
    static constexpr std::string_view midiMessageEnding = " The notes stay in time either way.";

    explicit SongDrops(SongPageModel& page, QObject* parent = nullptr);

    // Takes the local files among the URLs: MIDI files become parts, audio files takes.
    // False when there was neither.
    bool handleDrop(const QList<QUrl>& urls);
    std::optional<MIDIImportQuestion> midiQuestion() const;
    static QString midiMessage(const MIDIImportQuestion& question);
    void answerMIDIQuestion(const MIDIImportQuestion& question, bool useFileTempo);

  signals:
    void midiQuestionChanged();

  private:
    SongPageModel& page_;
};

}  // namespace cadrillo
