/*
 * Finds a part's score file by handing the score extension to the path rule shared by part
 * companions.
 */
#include "core/library/ScoreFile.h"

#include <string>

#include "core/library/SongParts.h"

namespace cadrillo {

std::optional<std::filesystem::path> ScoreFile::url(const InstrumentPart& part,
                                                    const std::filesystem::path& songFolder) {
    return partCompanionURL(part, songFolder, extension);
}

}  // namespace cadrillo
