#include "core/library/ScoreFile.h"

#include <string>

#include "core/library/SongParts.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

std::optional<std::filesystem::path> ScoreFile::url(const InstrumentPart& part,
                                                    const std::filesystem::path& songFolder) {
    if (!FileNaming::isPlainComponent(part.file)) return std::nullopt;
    return FileNaming::joinStoredName(songFolder / LibraryLayout::partsFolderName,
                                      partFileBaseName(part.file) + "." + std::string(extension));
}

}  // namespace cadrillo
