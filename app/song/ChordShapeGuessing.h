#pragma once

// The chord shapes card's guess job: shapes for the chords without one, the chords the
// current take's timeline plays that the card lacks, and, when the take was followed, the
// notes heard in it steering the guesses and proposing open strings that set shapes mute.

#include <QObject>

#include <optional>
#include <string>
#include <vector>

#include "core/model/UUID.h"
#include "core/theory/ChordShape.h"

namespace cadrillo {

class ChordShapesCard;
struct LibraryModels;
class TakesModel;

class ChordShapeGuessing : public QObject {
    Q_OBJECT

  public:
    struct OpenStrings {
        UUID entryID;
        std::string name;
        ChordShape from;
        ChordShape to;
        friend bool operator==(const OpenStrings&, const OpenStrings&) = default;
    };

    // Without a takes model nothing is heard.
    ChordShapeGuessing(ChordShapesCard& card, LibraryModels& models, TakesModel* takes,
                       QObject* parent = nullptr);

    bool guessing() const { return guessing_; }
    const std::vector<OpenStrings>& openStrings() const { return openStrings_; }
    static QString openStringsMessage(const std::vector<OpenStrings>& proposals);

    // Listening resumes on the main thread; the document is read afresh then.
    void guessShapes();
    void addOpenStrings();
    // "Leave Them" or any other dismissal of the question.
    void leaveOpenStrings();

  signals:
    void guessingChanged();
    void openStringsChanged();

  private:
    struct Heard;
    void finish(const Heard& heard);
    void setGuessing(bool guessing);
    void setOpenStrings(std::vector<OpenStrings> proposals);

    ChordShapesCard& card_;
    LibraryModels& models_;
    TakesModel* takes_;
    bool guessing_ = false;
    std::vector<OpenStrings> openStrings_;
};

}  // namespace cadrillo
