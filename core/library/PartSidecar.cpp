// The part sidecar as the store reads and changes it.

#include <system_error>

#include "core/library/CoordinatedFile.h"
#include "core/library/Library.h"
#include "core/library/LibraryError.h"
#include "core/model/CloudPlaceholder.h"
#include "core/model/FileNaming.h"

namespace cadrillo {

namespace fs = std::filesystem;

PartExtras Library::loadPartExtras(const InstrumentPart& part, const fs::path& songFolder) const {
    const auto file = PartExtras::fileURL(part.file, songFolder);
    // A cloud placeholder counts as existing, so its sidecar goes to readData instead of passing
    // for empty extras.
    if (!file || !fileOrPlaceholderExists(*file)) return {};
    // Bytes that don't decode give empty extras, while a failed read throws; readPartExtras turns
    // that into empty extras too.
    return PartExtras::decode(readData(*file)).value_or(PartExtras{});
}

PartExtras Library::readPartExtras(const InstrumentPart& part,
                                   const fs::path& songFolder) const noexcept {
    try {
        return loadPartExtras(part, songFolder);
    } catch (...) {
        return {};
    }
}

void Library::updatePartExtras(const InstrumentPart& part, const fs::path& songFolder,
                               const std::function<void(PartExtras&)>& change) const {
    const auto file = PartExtras::fileURL(part.file, songFolder);
    if (!file) throw LibraryError::unsafeFileName(part.file);

    // Remembered for the end, where emptied extras remove the file only if there was one.
    const bool existed = fileOrPlaceholderExists(*file);
    PartExtras extras;
    if (existed) {
        const std::string bytes = readData(*file);
        if (auto decoded = PartExtras::decode(bytes)) {
            extras = std::move(*decoded);
        } else {
            // Kept whole beside it, so the new sidecar loses nothing that was there.
            const fs::path kept = FileNaming::uniqueFileURL(file->parent_path(),
                                                            PartExtras::damagedFileName(part.file));
            // Written before the sidecar is touched: if this copy fails, the exception leaves the
            // damaged sidecar in place.
            writeData(bytes, kept);
        }
    }

    // An exception from the callback also leaves the sidecar as it was, since nothing has been
    // written to it yet.
    change(extras);

    // Empty extras are stored as no file at all, which loadPartExtras reads back as empty extras.
    if (extras.isEmpty()) {
        if (existed) CoordinatedFile::remove(*file);
        return;
    }
    writeData(extras.encoded(), *file);
}

void Library::writePartExtras(const InstrumentPart& part, const fs::path& songFolder,
                              std::vector<PartNote> mutedNotes,
                              std::vector<PartTimingRecord> timing) const {
    // Moving out of the captured vectors relies on updatePartExtras calling the change at most
    // once.
    updatePartExtras(part, songFolder, [&](PartExtras& extras) {
        extras.setNotes(std::move(mutedNotes), std::move(timing));
    });
}

}  // namespace cadrillo
