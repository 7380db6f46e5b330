#pragma once

// The song record's corkboard operations: each applies the layout rules and keeps the
// record's corkboard in step with the song's sections. Only `corkboard` changes.

#include <string_view>

#include "core/model/CorkboardLayout.h"
#include "core/model/SongMeta.h"

namespace cadrillo::SongCorkboard {

// A frame for every shown section (missing ones placed in free room); frames of hidden
// sections are left out but still keep their room. Changes nothing.
CardFrames corkboardFrames(const SongMeta& song);
// A song without a corkboard gets one, even when `on` is false; frames of hidden sections
// are kept.
void setCorkboardOn(SongMeta& song, bool on);
// The frame is sanitized; a song without a corkboard gets one, turned on.
void setCardFrame(SongMeta& song, std::string_view sectionID, const CardFrame& frame);
// Frames of hidden sections are dropped.
void tidyCorkboard(SongMeta& song);
void arrangeCorkboard(SongMeta& song, CorkboardLayout::SortOrder order,
                      const LastEditedDates& dates);

}  // namespace cadrillo::SongCorkboard
