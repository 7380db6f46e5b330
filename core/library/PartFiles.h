#pragma once

// Whether a song's part record has its file, asked part by part so that a caller walking
// a whole library's parts copies none.

#include "core/library/SongNode.h"
#include "core/model/InstrumentPart.h"

namespace cadrillo {

// Whether the part record's file is in the song's "parts" folder, as `SongNode::parts`
// keeps it: by its very name, else by the lower-case form of the NFC form.
bool hasPartFile(const SongNode& song, const InstrumentPart& part);

}  // namespace cadrillo
