// Bringing packages downloaded from the web, or dropped, into the open library.

#include "app/base/BackgroundTask.h"
#include "app/library/AppModel.h"
#include "core/model/LibraryLayout.h"
#include "core/text/TextLines.h"

namespace cadrillo {

namespace fs = std::filesystem;

namespace {

// Normalizing keeps a trailing slash, and a path that ends in one has no filename. "/in/Demo/"
// therefore steps up to "/in/Demo" before its last part, "Demo", is taken for the error text.
std::string lastComponent(const fs::path& url) {
    fs::path named = url.lexically_normal();
    if (!named.has_filename()) named = named.parent_path();
    return named.filename().string();
}

}  // namespace

// Turns an import result into the text shown to the user, or nullopt when there is nothing to
// report. Skipped items are reported even if others came in: one created and "a" and "b" skipped
// gives "The rest was imported. Not imported: a; b." A result with all three lists empty counts as
// a failure too.
std::optional<std::string> AppModel::importFailureDetail(
    const LibraryImport::ImportResult& result) {
    const bool broughtSomething = !result.created.empty() || !result.inboxed.empty();
    if (!result.skipped.empty()) {
        std::string detail = broughtSomething ? "The rest was imported. " : "";
        return detail + "Not imported: " + TextLines::join(result.skipped, false, "; ") + ".";
    }
    if (broughtSomething) return std::nullopt;
    return std::string(nothingToImportDetail);
}

// Throws ImportFailure for a partial import as well as for a failed one, so an exception from here
// does not mean that the library is unchanged. importFiles reloads for that reason.
void AppModel::importOne(const fs::path& url, Library& library) {
    LibraryImport::ImportResult result;
    try {
        result = LibraryImport(library).importArchive(url);
    } catch (const std::exception& error) {
        throw ImportFailure(lastComponent(url), error.what());
    }
    if (auto detail = importFailureDetail(result)) throw ImportFailure(lastComponent(url), *detail);
}

// The future carries no value and no error; it finishes once the refresh after the import is done,
// or at once if there is nothing to import. Failures reach the user only through the error
// message.
QFuture<void> AppModel::importFiles(std::vector<fs::path> urls) {
    auto promise = startedPromise<void>();
    if (!library_ || urls.empty()) {
        promise->finish();
        return promise->future();
    }
    runInBackground(
        *pool_, this, TaskPriority::userInitiated,
        [library = *library_, urls = std::move(urls)]() mutable {
            // Failures are collected as text and returned as a normal result, so one bad item does
            // not stop those after it.
            std::vector<std::string> failures;
            for (const fs::path& url : urls) {
                LibraryLocation::startAccessing(url);
                try {
                    importOne(url, library);
                } catch (const std::exception& error) {
                    failures.emplace_back(error.what());
                }
            }
            return failures;
        },
        [this, promise](Outcome<std::vector<std::string>> outcome) {
            // A failed outcome means that the task itself threw; items that could not be imported
            // arrive as a non-empty list in a successful outcome.
            if (outcome.failed()) {
                reportError(outcome.error);
            } else if (!outcome.value->empty()) {
                setErrorMessage(QString::fromStdString(TextLines::join(*outcome.value, false)));
            }
            // Whatever was made shows up, also when items failed.
            refreshThen([promise] { promise->finish(); });
        });
    return promise->future();
}

void AppModel::importFromWeb() {
    if (!services_.openPanel) return;
    OpenPanel::Request request;
    request.title = importFromWebTitle;
    request.message = importFromWebMessage;
    request.fileExtensions = {std::string(LibraryLayout::projectExtension),
                              std::string(LibraryLayout::albumExtension),
                              std::string(LibraryLayout::songExtension), "zip"};
    request.canChooseFolders = true;
    request.allowsMultipleSelection = true;
    std::vector<fs::path> chosen = services_.openPanel->run(request);
    // An empty choice starts no task and no refresh. The returned future is dropped, since
    // importFiles reports and refreshes on its own.
    if (!chosen.empty()) importFiles(std::move(chosen));
}

}  // namespace cadrillo
