#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>

#include "core/model/UUID.h"

namespace cadrillo {

class AppModel;
class MetronomeModel;
class TakesModel;
struct SongNode;
struct Take;

// Every instrument part of a song while the application runs. Made on first use and kept
// for the life of the process.
class PartsModel : public QObject {
    Q_OBJECT

  public:
    PartsModel(AppModel& model, MetronomeModel& metronome, QObject* parent = nullptr);

    AppModel& model() const { return model_; }
    MetronomeModel& metronome() const { return metronome_; }

    // Set by the application once the takes model exists; never keeps it alive.
    QPointer<TakesModel> takes;

    // The take's bar one moved by `shift`: the song's parts made from that take follow
    // it. Nothing for a shift of 0.
    void barOneMoved(const Take& take, const SongNode& song, std::int64_t shift);

  signals:
    // The parts of the song made from the take must be derived again for the shift.
    void partsOfTakeMoved(UUID takeID, UUID songID, std::int64_t shift);

  private:
    AppModel& model_;
    MetronomeModel& metronome_;
};

}  // namespace cadrillo
