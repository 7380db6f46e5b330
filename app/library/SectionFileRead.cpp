/*
 * Reads one section file on a pool thread and brings the answer back to the main thread. `later`
 * collects what the read needs while still on the calling thread, `read` works on those copies
 * alone, and `adopt` passes notices and failures on before the caller's `done` gets the load.
 * Conflict copies are dealt with before the text is read, and trouble with them does not stop the
 * reading.
 */
#include "app/library/SectionFileRead.h"

#include <QPointer>

#include <chrono>
#include <exception>
#include <utility>

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "app/library/LibraryCloudFiles.h"
#include "app/library/LibraryTexts.h"
#include "core/library/TextHistory.h"
#include "core/model/BuiltInSection.h"
#include "core/model/LibraryLayout.h"
#include "platform/log/SystemLog.h"

namespace cadrillo::SectionFileRead {

namespace fs = std::filesystem;

namespace {

// An exception_ptr has to be rethrown to see what it holds; it must not be null.
std::string failureMessage(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "The file couldn't be read.";
    }
}

}  // namespace

std::set<std::string> knownTextFiles(const LibrarySnapshot& snapshot, const PackageRef& ref) {
    std::set<std::string> known;
    // A section without a file name of its own adds nothing.
    for (const auto& [section, name] : EnumNames<BuiltInSection>::cases)
        if (const auto file = builtInFileName(section)) known.insert(std::string(*file));
    known.insert(std::string(LibraryLayout::songChecklistTemplateFileName));
    if (ref.kind == PackageRef::Kind::song)
        if (const SongNode* song = snapshot.song(ref.id))
            for (const CustomSection& section : song->meta.customSections)
                known.insert(section.file);
    return known;
}

Read read(Library library, const fs::path& folder, const std::string& fileName, bool arriving,
          const std::set<std::string>& known) {
    Read read;
    try {
        read.keptConflicts = TextHistory(library).resolveCloudConflicts(
            fileName, folder, known, std::chrono::system_clock::now());
    } catch (const std::exception&) {
        // The text is read anyway; the copies stay for the next read to keep.
    }
    std::optional<std::string> text;
    try {
        text = library.readText(fileName, folder);
    } catch (const std::exception& error) {
        // While the file is on its way, a failed read is no error: the default `arriving` load
        // goes back, and `keptConflicts` keeps what was set above.
        if (arriving) return read;
        read.failure = error.what();
        read.load = SectionLoad::failed(error.what());
        return read;
    }
    // No text and no error means there is no file: still arriving if sync is bringing it,
    // otherwise shown as an empty section.
    if (text)
        read.load = SectionLoad::loaded(std::move(*text));
    else if (!arriving)
        read.load = SectionLoad::loaded({});
    return read;
}

void adopt(const Read& read, std::string_view fileName, LibraryTexts& texts) {
    // Comes before the failure check because copies can have been kept even when the text then
    // failed to read.
    if (read.keptConflicts) texts.noteConcurrentEditKept();
    if (read.failure)
        SystemLog::write(SystemLog::Level::error,
                         SystemLog::format("Cadrillo error: %@ (%@)",
                                           {SystemLog::Argument::publicValue(*read.failure),
                                            SystemLog::Argument::publicValue(fileName)}));
}

void later(AppModel& model, LibraryCloudFiles& cloudFiles, LibraryTexts& texts,
           std::string fileName, PackageRef ref, const QObject* context,
           std::function<void(SectionLoad)> done) {
    const auto folder = model.url(ref);
    const auto& library = model.library();
    // Becomes null when the asker is destroyed. A null `context` looks the same, so `done` would
    // not be called for it.
    const QPointer<const QObject> asker(context);
    if (!library || !folder) {
        SectionLoad load = cloudFiles.isStillLoading()
                               ? SectionLoad::arriving()
                               : SectionLoad::failed(std::string(LibraryTexts::itemGoneMessage));
        // Answered as a read would be: after the asker has shown itself.
        QMetaObject::invokeMethod(
            &model,
            [asker, done = std::move(done), load = std::move(load)]() mutable {
                if (asker) done(std::move(load));
            },
            Qt::QueuedConnection);
        return;
    }
    // The task owns copies of the library handle, the folder and the known names, so it does not
    // touch the model from the pool thread.
    runInBackground(
        model.pool(), &model, TaskPriority::userInitiated,
        [library = *library, folder = *folder, fileName,
         arriving = cloudFiles.isArriving(fileName, ref),
         known = knownTextFiles(model.snapshot(), ref)] {
            return read(library, folder, fileName, arriving, known);
        },
        [shared = QPointer<LibraryTexts>(&texts), asker, fileName,
         done = std::move(done)](Outcome<Read> outcome) {
            // With the texts gone nothing is reported or answered; with only the asker gone, the
            // read is still adopted.
            if (!shared) return;
            Read answer;
            // `read` turns standard exceptions from its file work into results itself; this is for
            // whatever else ends the task.
            if (outcome.failed())
                answer.load = SectionLoad::failed(failureMessage(outcome.error));
            else
                answer = std::move(*outcome.value);
            adopt(answer, fileName, *shared);
            if (asker) done(std::move(answer.load));
        });
}

}  // namespace cadrillo::SectionFileRead
