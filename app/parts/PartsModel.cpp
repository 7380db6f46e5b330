#include "app/parts/PartsModel.h"

#include "core/library/SongNode.h"
#include "core/model/Take.h"

namespace cadrillo {

PartsModel::PartsModel(AppModel& model, MetronomeModel& metronome, QObject* parent)
    : QObject(parent), model_(model), metronome_(metronome) {}

void PartsModel::barOneMoved(const Take& take, const SongNode& song, std::int64_t shift) {
    if (shift == 0) return;
    emit partsOfTakeMoved(take.id, song.meta.id, shift);
}

}  // namespace cadrillo
