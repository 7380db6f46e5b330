#pragma once

// What the song page's header decides: where the song lives, the choices its menus
// offer, what a committed tempo or key is, and what a change of status, time signature,
// title or current take does. A companion of the page model, whose song it shows and
// through whose one way to the record every change goes; made whenever needed.

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "core/library/LibrarySnapshot.h"
#include "core/model/SongStatus.h"
#include "core/model/Take.h"
#include "core/model/Tempo.h"
#include "core/model/TimeSignature.h"
#include "core/model/UUID.h"

namespace cadrillo {

class SongPageModel;

class SongHeaderModel {
  public:
    explicit SongHeaderModel(SongPageModel& page) : page_(page) {}

    // The project, the separator and the album (or "Unsorted"); empty when the song has
    // no place in the snapshot.
    static QString locationText(const LibrarySnapshot& snapshot, const UUID& songID);
    // The common signatures, then the song's own when it is none of them.
    static std::vector<TimeSignature> timeSignatureChoices(const TimeSignature& current);
    static QString statusTitle(SongStatus status);
    // The tempo as the tempo field shows it.
    static QString bpmText(const std::optional<MeterBPM>& bpm);
    // "★ " before a starred take's title.
    static QString takeLabel(const Take& take);

    // Commits the tempo field's text and returns what the field shows then.
    QString commitBPM(const QString& draft);
    void commitKey(const QString& draft);
    // Stores the found key's name as it is, neither trimmed nor compared first.
    void useFoundKey(const QString& name);
    void setStatus(SongStatus status);
    void setTimeSignature(const TimeSignature& meter);
    void rename(const QString& title);
    // The take with this id, or none when no take of the song has it.
    void chooseCurrentTake(const std::optional<UUID>& takeID);

  private:
    SongPageModel& page_;
};

}  // namespace cadrillo
