#pragma once

// The detail line of a song on stage and in set lists: its key first, then its tempo
// ("Em · 92 BPM"); empty when the song has neither.

#include <string>

#include "core/model/SongMeta.h"

namespace cadrillo {

std::string setListDetail(const SongMeta& meta);

}  // namespace cadrillo
